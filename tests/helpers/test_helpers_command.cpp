// `reelkeep --update-helpers` and `reelkeep-resolver --update-helpers` against a local release
// server, run without a display. The programs check with the shipped release key only, so sums
// signed with the test's key must be refused at the signature step.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include "ReleaseFixture.h"
#include "helpers/HelperLookup.h"
#include "platform/ProfileFile.h"
#include "shell/WorkspaceSetup.h"
#include "support/RkTest.h"

namespace {}  // namespace

class TestHelpersCommand : public QObject {
  Q_OBJECT
 private slots:
  void updateFromTerminal_data();
  void updateFromTerminal();
};

void TestHelpersCommand::updateFromTerminal_data() {
  QTest::addColumn<QString>("program");
  QTest::newRow("reelkeep") << RK_BINARY_DIR "/src/app/reelkeep";
  QTest::newRow("reelkeep-resolver") << RK_BINARY_DIR "/src/resolverservice/reelkeep-resolver";
}

void TestHelpersCommand::updateFromTerminal() {
  QFETCH(QString, program);
  const QString name = QFileInfo(program).fileName();
  rktest::SigningKey testKey("command");
  rktest::ReleaseServer server;
  const QByteArray fresh = rktest::StandInExtractor("2025.12.01", rktest::homeDir() + "/args");
  server.extractor.putSignedExtractor(fresh, testKey);

  // The release address comes from reelkeep.ini; the installed helper must survive.
  const QString ini = shell::SettingsPath(shell::FindWorkspaceFolders());
  QDir().mkpath(QFileInfo(ini).absolutePath());
  QVERIFY(platform::WriteProfileString(ini, "Helpers", "ExtractorRelease", server.extractorBase()));
  QDir().mkpath(helpers::HelpersFolder());
  const QByteArray old = rktest::StandInExtractor("2024.01.05", rktest::homeDir() + "/args");
  QFile helper(helpers::OwnExtractorPath());
  QVERIFY(helper.open(QIODevice::WriteOnly | QIODevice::Truncate));
  helper.write(old);
  helper.close();
  helper.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // A runtime is there, so only the extractor is fetched.
  const QString bin =
      QFileInfo(rktest::writeScript("deno", rktest::StandInRuntime("deno 2.5.6"))).absolutePath();

  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // No display at all: a program that made a window's application object would fail here.
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RK_EXTRACTOR"})
    env.remove(var);
  env.insert("PATH", bin + ':' + env.value("PATH"));
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, {"--update-helpers"});
  QVERIFY(p.waitForStarted(10000));
  // The server runs on this test's event loop.
  QSignalSpy finished(&p, &QProcess::finished);
  QVERIFY(finished.wait(60000));
  const QString output = QString::fromUtf8(p.readAll());

  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), 1);
  QVERIFY2(output.contains(name + ": updating the helpers in " + helpers::HelpersFolder()),
           qPrintable(output));
  QVERIFY2(output.contains(name + ": Downloading yt-dlp\n"), qPrintable(output));
  QVERIFY2(
      output.contains(name + ": Signature check failed: SHA2-256SUMS is not signed by the "
                             "extractor's release key. The installed helpers were left as they "
                             "were.\n"),
      qPrintable(output));
  QCOMPARE(server.requested(), QStringList({"/extractor/SHA2-256SUMS",
                                            "/extractor/SHA2-256SUMS.sig", "/extractor/yt-dlp"}));
  QCOMPARE(rktest::readFile(helpers::OwnExtractorPath()), old);
}

RK_TEST_MAIN(TestHelpersCommand)
#include "test_helpers_command.moc"
