// reelkeep-resolver: a resolver service for every Reelkeep of a household or an office.
#include <QCoreApplication>
#include <QHostAddress>
#include <QStringList>
#include <cstdio>

#include "helpers/HelperLookup.h"
#include "helpers/UpdateCommand.h"
#include "platform/Proxy.h"
#include "platform/Signals.h"
#include "resolverservice/ResolverService.h"

namespace {

// The defaults and limits named here are plain text; the values themselves stand in main(),
// ServiceLimits and the classes they configure. Whoever changes one there must change it here too.
constexpr const char* kHelp =
    "Usage: reelkeep-resolver [--listen ADDRESS:PORT] [--key-file PATH] [--public-name NAME]...\n"
    "                         [--max-runs N] [--timeout SECONDS] [--allow-private]\n"
    "\n"
    "Answers Reelkeep's address requests\n"
    "  GET /getvideourl.php?v=<page address>&fmt=18\n"
    "with the media address and the title of the page's video, in the tagged reply form\n"
    "<VideoURLMP4>...</VideoURLMP4> (or <VideoURLFLV>...</VideoURLFLV>) "
    "<VideoName>...</VideoName>.\n"
    "It looks for, in this order: the address itself being a media file; the video extractor\n"
    "(the program named by RK_EXTRACTOR, Reelkeep's own copy, or yt-dlp on PATH), run for\n"
    "one file holding video and audio, MP4 preferred; the page's own video tags (og:video,\n"
    "<video>, JSON-LD).\n"
    "A media address found on a page that is too long for the reply form is answered with a\n"
    "short address of this service (/media/<token>, valid six hours at most) that redirects to\n"
    "it. The token carries the address, signed with the key: every copy that shares the key\n"
    "answers it; a changed or foreign token gets 404, an expired one 410.\n"
    "Answers are kept for 10 minutes per page address (4096 at most).\n"
    "GET /healthz answers 200 \"ok\" and the extractor's version (503 while ending after\n"
    "SIGTERM); GET /metrics gives the counters in the Prometheus text format.\n"
    "\n"
    "Options:\n"
    "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:8097; 0.0.0.0:8097 for\n"
    "                         every machine of the network)\n"
    "  --max-runs N           resolutions (extractor runs) at a time (default 2); up to 32\n"
    "                         more requests wait, further ones get 503\n"
    "  --timeout SECONDS      longest extractor run and page read (default 30)\n"
    "  --key-file PATH        key that signs short addresses; made (32 random bytes, mode\n"
    "                         0600) when missing. Without it a key of this process alone\n"
    "  --public-name NAME     a host name (or NAME:PORT) clients reach the service by;\n"
    "                         repeatable. Requests whose Host names neither one of these nor\n"
    "                         the address they came in on get 421\n"
    "  --allow-private        also fetch page and media addresses in loopback, link-local\n"
    "                         and private networks (refused by default)\n"
    "  --max-connections-per-client N\n"
    "                         open connections per client address (default 8; 64 in all)\n"
    "  --drain-seconds N      after SIGTERM, go on taking requests this long while balancers\n"
    "                         see /healthz fail (default 5), then finish and end\n"
    "  --update-helpers       download and check the current video extractor (and a\n"
    "                         JavaScript runtime when none is installed), then end\n"
    "  --help                 this text\n"
    "\n"
    "Answers: 200 with the reply; 400 when the query key v is missing or holds control\n"
    "characters; 404 when no media address was found; 408 when the request did not arrive\n"
    "within 10 seconds; 431 for a request over 8 KiB; 413 for a request with a body;\n"
    "405 for methods other than GET; 421 for a foreign Host; 503 (with Retry-After) when too\n"
    "many requests wait or too many connections are open.\n"
    "One line per request goes to standard error: time, client, status, duration, what.\n"
    "\n"
    "Point Reelkeep at it with RK_RESOLVER_BASE=http://HOST:PORT/ or, in reelkeep.ini,\n"
    "[Resolver]\nBase=http://HOST:PORT/\n";

// Does not return. The callers rely on that: after a failed check they go on as if the value were
// good.
void fail(const QString& text) {
  std::fprintf(stderr, "reelkeep-resolver: %s\n", qPrintable(text));
  std::exit(2);
}

}  // namespace

// Reads the arguments, loads the key, sets up the service, listens, and then runs the event loop
// until a termination signal has been handled. The exit status is 0 after --help or a finished
// drain, 2 for whatever goes through fail(), and the update command's own result for
// --update-helpers.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  platform::InstallProxyFactory();
  // Loopback unless --listen says otherwise, so other machines reach the service only when asked
  // for.
  QHostAddress address(QHostAddress::LocalHost);
  quint16 port = 8097;
  resolverservice::ServiceLimits limits;
  int timeoutS = 30;
  int drainS = 5;
  QString keyFile;
  QStringList publicNames;
  bool allowPrivate = false;

  const QStringList args = app.arguments().mid(1);
  // Options act from left to right. When one is repeated the last value counts, except for
  // --public-name, which collects them. --help and --update-helpers end the program on the spot,
  // so arguments after them are not looked at.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Moves `i` on to the value, so the loop does not take it for an option. The next argument is
    // taken whatever it looks like: "--key-file --help" names a file "--help". `a` still refers to
    // the option itself afterwards.
    auto value = [&]() -> QString {
      if (i + 1 >= args.size()) fail(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == helpers::kUpdateHelpersOption) {
      return helpers::RunUpdateCommand("reelkeep-resolver");
    } else if (a == "--listen") {
      const QString v = value();
      // The last colon splits off the port, since an IPv6 address has colons of its own:
      // "[::1]:8097" gives "[::1]" and 8097, and the brackets are then taken off for setAddress().
      const qsizetype colon = v.lastIndexOf(':');
      bool ok = false;
      const uint p = v.mid(colon + 1).toUInt(&ok);
      QString host = v.left(colon);
      if (host.startsWith('[') && host.endsWith(']')) host = host.mid(1, host.size() - 2);
      // setAddress() takes numeric addresses only, so "localhost:8097" is refused. It stands last
      // so that `address` is touched only once the port has passed. Port 0 passes as well and
      // leaves the choice to the system.
      if (colon < 0 || !ok || p > 65535 || !address.setAddress(host))
        fail("--listen wants ADDRESS:PORT, for example 127.0.0.1:8097");
      port = quint16(p);
    } else if (a == "--max-runs") {
      bool ok = false;
      limits.maxConcurrentRuns = value().toInt(&ok);
      if (!ok || limits.maxConcurrentRuns < 1) fail("--max-runs wants a number of at least 1");
    } else if (a == "--timeout") {
      bool ok = false;
      timeoutS = value().toInt(&ok);
      // `ok` catches text that is no number, for which toInt() gives 0.
      if (!ok || timeoutS < 1) fail("--timeout wants a number of seconds");
    } else if (a == "--key-file") {
      keyFile = value();
    } else if (a == "--public-name") {
      publicNames << value();
    } else if (a == "--allow-private") {
      allowPrivate = true;
    } else if (a == "--max-connections-per-client") {
      bool ok = false;
      limits.maxConnectionsPerClient = value().toInt(&ok);
      if (!ok || limits.maxConnectionsPerClient < 1)
        fail("--max-connections-per-client wants a number of at least 1");
    } else if (a == "--drain-seconds") {
      bool ok = false;
      drainS = value().toInt(&ok);
      // Unlike the other numbers, 0 is allowed: the drain then has no period of grace.
      if (!ok || drainS < 0) fail("--drain-seconds wants a number of seconds");
    } else {
      // Stray words without dashes end up here too.
      fail("unknown argument " + a + " (see --help)");
    }
  }

  QByteArray key;
  if (!keyFile.isEmpty()) {
    QString error;
    key = resolverservice::LoadOrCreateKey(keyFile, &error);
    // Must stop here: the service takes an empty key as a request for a random one, and would then
    // sign short addresses that no other copy can answer.
    if (key.isEmpty()) fail(error);
  }
  // Limits and key are handed over at construction. The service lives on the stack of main() and
  // so outlasts the event loop, which the signal handler's reference to it depends on.
  resolverservice::ResolverService service(limits, key);
  service.setPublicNames(publicNames);
  service.guard().setAllowPrivate(allowPrivate);
  // One option sets all three limits, given here in milliseconds: the default of 30 becomes 30000.
  service.resolver().setPageTimeLimit(timeoutS * 1000);
  service.resolver().setReadTimeout(timeoutS * 1000);
  service.resolver().setExtractorTimeout(timeoutS * 1000);
  service.setLogger([](const QString& line) {
    // The line is passed as an argument, not as the format, because page addresses often hold
    // percent signs such as %20.
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
  });
  // Comes after the setters, so that the first request already meets the final settings.
  if (!service.listen(address, port))
    fail(QString("cannot listen on %1:%2: %3")
             .arg(address.toString())
             .arg(port)
             .arg(service.errorString()));
  // A missing extractor is reported but does not end the program, since direct media files and the
  // page's own video tags can be found without one.
  const QString extractor = helpers::LocateExtractor();
  // Prints the port really bound, which matters when port 0 was asked for.
  std::fprintf(stderr, "reelkeep-resolver: listening on %s:%u; extractor: %s\n",
               qPrintable(address.toString()), unsigned(service.port()),
               extractor.isEmpty() ? "none (install yt-dlp)" : qPrintable(extractor));
  platform::OnTerminationSignal(&app, [&service, drainS](int) {
    // The loop has to go on running during the drain, because the remaining answers are sent from
    // it. Only the callback ends it, and app.exec() then returns 0.
    service.drain(drainS * 1000, [] { QCoreApplication::exit(0); });
  });
  return app.exec();
}
