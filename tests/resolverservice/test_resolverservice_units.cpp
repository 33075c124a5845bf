// The resolver service's systemd units as the build configured them: systemd-analyze verify
// accepts them without a warning, with the program path pointed at this build.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "support/RkTest.h"

class TestResolverServiceUnits : public QObject {
  Q_OBJECT
 private slots:
  void unitsVerify();
};

void TestResolverServiceUnits::unitsVerify() {
  const QString program = RK_BINARY_DIR "/src/resolverservice/reelkeep-resolver";
  const QString units = RK_BINARY_DIR "/data/systemd";
  if (!QFile::exists(program)) QSKIP("the program is not built in this configuration");
  const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
  QVERIFY2(!analyze.isEmpty(), "systemd-analyze is missing (package systemd)");
  const QString dir = rktest::homeDir() + "/units";
  QDir().mkpath(dir);
  QStringList files;
  for (const QString name : {"reelkeep-resolver.service", "reelkeep-resolver-update.service",
                             "reelkeep-resolver-update.timer"}) {
    QByteArray text = rktest::readFile(units + '/' + name);
    QVERIFY2(!text.isEmpty(), qPrintable(name));
    QVERIFY(!text.contains('@'));
    // The package's /usr/bin/reelkeep-resolver is this build's program here.
    text.replace("/usr/bin/reelkeep-resolver", program.toUtf8());
    QFile out(dir + '/' + name);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text);
    files << out.fileName();
  }
  QProcess p;
  // The man page named in Documentation= is not installed on the build machine.
  p.start(analyze, QStringList{"verify", "--man=no"} + files);
  QVERIFY(p.waitForFinished(60000));
  const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
  QVERIFY2(p.exitCode() == 0 && said.trimmed().isEmpty(), qPrintable(said));
}

RK_TEST_MAIN(TestResolverServiceUnits)
#include "test_resolverservice_units.moc"
