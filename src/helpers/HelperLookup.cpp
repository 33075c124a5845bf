/*
 * Finds the extractor and a suitable JavaScript runtime by running candidates with --version,
 * without blocking. FindHelpers() and PrepareExtractorCommand() first let findRuntime() try the
 * runtimes one by one, then read the extractor's version where it is needed. These reads go
 * through ReadVersionOutput(), which shares one cache for the whole process. Answers known at once
 * are still delivered through the event loop, so callers see the same order in each case.
 */
#include "helpers/HelperLookup.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <memory>

#include "helpers/HelperVersions.h"
#include "platform/Folders.h"
#include "platform/Processes.h"
#include "platform/Tools.h"

namespace helpers {
namespace {

constexpr qint64 kMaxVersionOutput = 64 * 1024;

bool isProgram(const QString& path) {
  // A directory can carry the execute permission too, hence the test for a file.
  const QFileInfo fi(path);
  return fi.isFile() && fi.isExecutable();
}

// One answer per program file: a replaced file (new size or time) is read again.
QString cacheKey(const QString& program) {
  const QFileInfo fi(program);
  return fi.absoluteFilePath() + '|' + QString::number(fi.size()) + '|' +
         QString::number(fi.lastModified().toMSecsSinceEpoch());
}

QHash<QString, QByteArray>& versionCache() {
  // Shared by all callers and without a lock, so version reads have to stay on one thread.
  static QHash<QString, QByteArray> cache;
  return cache;
}

void later(QObject* context, std::function<void()> f) {
  // Queued even on the same thread, so f runs after the caller has returned; it is dropped if the
  // context is destroyed first.
  QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

struct Candidate {
  QString kind;
  QString path;
};

QList<Candidate> runtimeCandidates() {
  QList<Candidate> list;
  if (isProgram(OwnRuntimePath())) list.append({"deno", OwnRuntimePath()});
  const QString deno = platform::FindProgram({}, "deno");
  // The deno on PATH may be the one in the helpers folder; comparing absolute paths keeps it from
  // being tried twice.
  if (!deno.isEmpty() &&
      QFileInfo(deno).absoluteFilePath() != QFileInfo(OwnRuntimePath()).absoluteFilePath())
    list.append({"deno", deno});
  const QString node = platform::FindProgram({}, "node");
  if (!node.isEmpty()) list.append({"node", node});
  return list;
}

// Tries the candidates in order; the first suitable one wins.
void findRuntime(QList<Candidate> left, QObject* context, int timeoutMs,
                 std::function<void(const Runtime&)> done) {
  if (left.isEmpty()) {
    later(context, [done] { done({}); });
    return;
  }
  // The lambda carries the shortened list into the next step, so the recursion ends when the list
  // is empty. With deno 2.1 and node 22 present, deno's answer fails the test and the second step
  // picks node.
  const Candidate c = left.takeFirst();
  ReadVersionOutput(
      c.path, context, timeoutMs, [c, left, context, timeoutMs, done](const QByteArray& out) {
        const QVersionNumber v = c.kind == "deno" ? ParseDenoVersion(out) : ParseNodeVersion(out);
        if (IsSuitableRuntime(c.kind, v)) {
          done({c.kind, c.path, v});
          return;
        }
        findRuntime(left, context, timeoutMs, done);
      });
}

}  // namespace

QString HelpersFolder() {
  return platform::SpecialFolder(platform::SpecialFolderKind::AppData) + "/Reelkeep/helpers";
}

QString OwnExtractorPath() { return HelpersFolder() + '/' + kExtractorName; }
QString OwnRuntimePath() { return HelpersFolder() + '/' + kRuntimeName; }

QString LocateExtractor() {
  // A variable that is set, even to an empty value, leaves the choice to LocateTool();
  // InstalledExtractor() is not asked then.
  if (qEnvironmentVariableIsSet(platform::kExtractorTool.envVar))
    return platform::LocateTool(platform::kExtractorTool);
  return InstalledExtractor();
}

QString InstalledExtractor() {
  if (isProgram(OwnExtractorPath())) return OwnExtractorPath();
  return platform::FindProgram({}, platform::kExtractorTool.program);
}

QStringList RuntimeArguments(const QVersionNumber& extractorVersion, const Runtime& runtime) {
  // An unknown version is treated like an old one, since an extractor that does not know the
  // option would end with an error. A deno in /usr/bin gives "--js-runtimes" and
  // "deno:/usr/bin/deno".
  if (runtime.Kind.isEmpty() || extractorVersion.isNull() ||
      extractorVersion < FirstVersionWithRuntimeOption())
    return {};
  return {"--js-runtimes", runtime.Kind + ':' + runtime.Path};
}

void ReadVersionOutput(const QString& program, QObject* context, int timeoutMs,
                       std::function<void(const QByteArray&)> done) {
  // Taken before the program runs: if the file is replaced during the read, the next call forms
  // another key and asks the new file.
  const QString key = cacheKey(program);
  const auto cached = versionCache().constFind(key);
  if (cached != versionCache().constEnd()) {
    const QByteArray out = *cached;
    later(context, [done, out] { done(out); });
    return;
  }
  QPointer<QProcess> p =
      platform::ProcessTracker::instance().start(program, {"--version"}, {}, true);
  if (!p) {
    later(context, [done] { done({}); });
    return;
  }
  auto output = std::make_shared<QByteArray>();
  // The finished handler holds this pointer. Without that the timer would be destroyed when the
  // function returns and could not end a hanging program.
  auto timer = std::make_shared<QTimer>();
  timer->setSingleShot(true);
  QObject::connect(timer.get(), &QTimer::timeout, p, [p] {
    if (p) p->kill();
  });
  QObject::connect(p, &QProcess::readyReadStandardOutput, p, [p, output] {
    *output += p->readAllStandardOutput();
    if (output->size() > kMaxVersionOutput) p->kill();
  });
  // Read and dropped, so that it does not pile up in the process object's buffer.
  QObject::connect(p, &QProcess::readyReadStandardError, p, [p] { p->readAllStandardError(); });
  QObject::connect(p, &QProcess::finished, context,
                   [p, output, timer, key, done](int code, QProcess::ExitStatus status) {
                     timer->stop();
                     // Collects bytes that no readyRead signal has delivered yet. They can push
                     // the output over the limit, so the size is tested again below.
                     if (p) *output += p->readAllStandardOutput();
                     const bool ok = status == QProcess::NormalExit && code == 0 &&
                                     output->size() <= kMaxVersionOutput;
                     const QByteArray result = ok ? *output : QByteArray();
                     // A failed or timed-out read is tried again at the next use.
                     if (ok) versionCache().insert(key, result);
                     done(result);
                   });
  timer->start(timeoutMs > 0 ? timeoutMs : 10000);
}

void FindHelpers(QObject* context, int timeoutMs, std::function<void(const Helpers&)> done) {
  // The reads run one after another, so their time limits add up: three runtime candidates and the
  // extractor at 10 seconds each can take 40 seconds.
  findRuntime(
      runtimeCandidates(), context, timeoutMs, [context, timeoutMs, done](const Runtime& runtime) {
        Helpers h;
        h.JsRuntime = runtime;
        h.Extractor = LocateExtractor();
        if (h.Extractor.isEmpty()) {
          done(h);
          return;
        }
        ReadVersionOutput(h.Extractor, context, timeoutMs, [h, done](const QByteArray& out) {
          Helpers found = h;
          found.ExtractorVersion = ParseExtractorVersion(out);
          done(found);
        });
      });
}

Helpers FindHelpersAndWait(int timeoutMs) {
  QObject context;
  QEventLoop loop;
  Helpers result;
  bool finished = false;
  FindHelpers(&context, timeoutMs, [&](const Helpers& h) {
    result = h;
    finished = true;
    loop.quit();
  });
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return result;
}

void PrepareExtractorCommand(QObject* context, int timeoutMs,
                             std::function<void(const ExtractorCommand&)> done) {
  const QString program = LocateExtractor();
  if (program.isEmpty()) {
    later(context, [done] { done({}); });
    return;
  }
  findRuntime(runtimeCandidates(), context, timeoutMs,
              [program, context, timeoutMs, done](const Runtime& runtime) {
                if (runtime.Kind.isEmpty()) {
                  done({program, {}});
                  return;
                }
                ReadVersionOutput(
                    program, context, timeoutMs, [program, runtime, done](const QByteArray& out) {
                      done({program, RuntimeArguments(ParseExtractorVersion(out), runtime)});
                    });
              });
}

}  // namespace helpers
