#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "player/startup/SingleInstance.h"
#include "support/RkTest.h"

using namespace startup;

namespace {

QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// Runs the probe program: a first instance keeps running, a later one ends.
class Probe {
 public:
  Probe(const QString& folder, const QString& log) {
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("RK_INSTANCE_FOLDER", folder);
    env_.insert("RK_INSTANCE_LOG", log);
  }
  // Starts a first instance; true once it reports that it is first.
  bool startFirst(QProcess* p) {
    p->setProcessEnvironment(env_);
    p->start(RK_INSTANCE_PROBE, {});
    if (!p->waitForStarted(10000)) return false;
    while (!p->canReadLine())
      if (!p->waitForReadyRead(10000)) return false;
    return p->readLine().trimmed() == "first";
  }
  // Runs a later start to its end; returns what it printed.
  QString runSecond(const QStringList& args, int* exitCode) {
    QProcess p;
    p.setProcessEnvironment(env_);
    p.start(RK_INSTANCE_PROBE, args);
    p.waitForFinished(60000);
    *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

 private:
  QProcessEnvironment env_;
};

QStringList readLog(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

void endProcess(QProcess* p) {
  p->kill();
  p->waitForFinished(10000);
}

}  // namespace

class TestSingleInstance : public QObject {
  Q_OBJECT
 private slots:
  void recordLayout_data() {
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<quint32>("dataWord");
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("one parameter: itself")
        << QStringList{"/m/a b.mp4"} << 1u << QByteArray("/m/a b.mp4\0", 11);
    QTest::newRow("three: each followed by CR LF")
        << QStringList{"a.mp3", "b.txt", "c.avi"} << 3u
        << QByteArray("a.mp3\r\nb.txt\r\nc.avi\r\n\0", 22);
    QTest::newRow("utf-8 text") << QStringList{QString::fromUtf8("/é.mp3")} << 1u
                                << QByteArray("/\xc3\xa9.mp3\0", 8);
  }
  void recordLayout() {
    QFETCH(QStringList, params);
    QFETCH(quint32, dataWord);
    QFETCH(QByteArray, data);
    const CopyDataRecord r = CopyDataRecord::FromParameters(params);
    QCOMPARE(r.dataWord, dataWord);
    QCOMPARE(r.data, data);
    // On the wire: data word, byte count (text length + 1), data.
    const QByteArray wire = r.Encode();
    const QByteArray header = QByteArray(1, char(dataWord)) + QByteArray(3, '\0') +
                              QByteArray(1, char(data.size())) + QByteArray(3, '\0');
    QCOMPARE(wire, header + data);
    CopyDataRecord back;
    int used = 0;
    QVERIFY(!CopyDataRecord::Decode(wire.left(wire.size() - 1), &back, &used));
    QVERIFY(CopyDataRecord::Decode(wire + "next", &back, &used));
    QCOMPARE(used, wire.size());
    QCOMPARE(back.Parameters(), params);
  }

  void receivingSplitsUnlessDataWordIsOne_data() {
    QTest::addColumn<quint32>("dataWord");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("params");
    QTest::newRow("one: whole text") << 1u << QByteArray("x\r\ny") << QStringList{"x\r\ny"};
    QTest::newRow("crlf, cr, lf") << 3u << QByteArray("a\r\nb\rc\n") << QStringList{"a", "b", "c"};
    QTest::newRow("no final break") << 2u << QByteArray("a\r\nb") << QStringList{"a", "b"};
  }
  void receivingSplitsUnlessDataWordIsOne() {
    QFETCH(quint32, dataWord);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, params);
    CopyDataRecord r;
    r.dataWord = dataWord;
    r.data = text + '\0';
    QCOMPARE(r.Parameters(), params);
  }

  // A second start with no file ends at once; the first receives nothing.
  void secondStartWithoutFile() {
    QTemporaryDir dir;
    const QString log = dir.path() + "/log";
    Probe probe(dir.path(), log);
    QProcess first;
    QVERIFY(probe.startFirst(&first));
    int code = -1;
    QCOMPARE(probe.runSecond({}, &code), QString("second"));
    QCOMPARE(code, 0);
    // A later forwarded file proves the first still runs and got nothing before it.
    QCOMPARE(probe.runSecond({"/m/x.mp3"}, &code), QString("second"));
    QCOMPARE(readLog(log).first(), QString("param /m/x.mp3"));
    endProcess(&first);
  }

  void secondStartHandsOverItsParameters_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("one file") << QStringList{"/m/clip one.mp4"}
                              << QStringList{"param /m/clip one.mp4",
                                             "record 1 " + hex("/m/clip one.mp4"),
                                             "load /m/clip one.mp4"};
    QTest::newRow("three parameters: last accepted plays")
        << QStringList{"/m/a.mp3", "/m/b.txt", "/m/c.avi"}
        << QStringList{"param /m/a.mp3", "param /m/b.txt", "param /m/c.avi",
                       "record 3 " + hex("/m/a.mp3\r\n/m/b.txt\r\n/m/c.avi\r\n"), "load /m/c.avi"};
    QTest::newRow("unsupported only")
        << QStringList{"/m/readme.txt"}
        << QStringList{"param /m/readme.txt", "record 1 " + hex("/m/readme.txt"), "load "};
  }
  void secondStartHandsOverItsParameters() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, log);
    QTemporaryDir dir;
    const QString logPath = dir.path() + "/log";
    Probe probe(dir.path(), logPath);
    QProcess first;
    QVERIFY(probe.startFirst(&first));
    int code = -1;
    QCOMPARE(probe.runSecond(args, &code), QString("second"));
    QCOMPARE(code, 0);
    // The second ended only after the first handled the record.
    QCOMPARE(readLog(logPath), log);
    endProcess(&first);
  }

  // A first instance that crashed leaves its lock and socket behind; the next start takes over.
  void crashedFirstInstanceDoesNotBlockLaterStarts() {
    QTemporaryDir dir;
    const QString log = dir.path() + "/log";
    Probe probe(dir.path(), log);
    QProcess crashed;
    QVERIFY(probe.startFirst(&crashed));
    endProcess(&crashed);  // SIGKILL: nothing is cleaned up
    QVERIFY(QFile::exists(dir.path() + "/" + kInstanceName + ".lock"));
    QProcess next;
    QVERIFY(probe.startFirst(&next));
    int code = -1;
    QCOMPARE(probe.runSecond({"/m/after.mkv"}, &code), QString("second"));
    QCOMPARE(readLog(log).first(), QString("param /m/after.mkv"));
    endProcess(&next);
  }

  // Before the first instance's window is ready, a later start tries 11 times, waiting 1000 ms
  // after each attempt, then gives up silently.
  void noWindowYetGivesUpAfterElevenAttempts_data() {
    QTest::addColumn<QString>("windowClass");  // empty: the first has no window yet
    QTest::addColumn<QString>("sentClass");
    QTest::addColumn<int>("waits");
    QTest::addColumn<int>("received");
    QTest::newRow("no window yet") << "" << kPlayerWindowClass << 11 << 0;
    QTest::newRow("other window class") << "TOtherForm" << kPlayerWindowClass << 11 << 0;
    QTest::newRow("class compared without case") << kPlayerWindowClass << "TFRMPLOVA" << 0 << 1;
  }
  void noWindowYetGivesUpAfterElevenAttempts() {
    QFETCH(QString, windowClass);
    QFETCH(QString, sentClass);
    QFETCH(int, waits);
    QFETCH(int, received);
    QTemporaryDir dir;
    SingleInstance first(kInstanceName, dir.path());
    QVERIFY(!first.AlreadyRunning(kPlayerWindowClass, true, {}));
    QStringList got;
    if (!windowClass.isEmpty())
      first.SetOnParameter(windowClass, [&](const QString& p) { got << p; });

    std::atomic<bool> done{false};
    std::atomic<bool> running{false};
    QList<int> slept;
    std::thread second([&] {
      SingleInstance other(kInstanceName, dir.path());
      other.SetWait([&](int ms) { slept << ms; });
      running = other.AlreadyRunning(sentClass, true, {"/m/a.mp4"});
      done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    second.join();
    QVERIFY(running);
    QCOMPARE(slept, QList<int>(waits, 1000));
    QCOMPARE(got.size(), received);
  }

  // A first instance that takes the connection but never answers (it hangs): a later start with
  // a file waits a bounded time, then starts on its own; one without a file just ends.
  void hungFirstInstanceIsNotWaitedForEver_data() {
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<bool>("running");
    QTest::newRow("with a file: starts on its own") << QStringList{"/m/a.mp4"} << false;
    QTest::newRow("without a file: ends") << QStringList{} << true;
  }
  void hungFirstInstanceIsNotWaitedForEver() {
    QFETCH(QStringList, params);
    QFETCH(bool, running);
    QTemporaryDir dir;
    SingleInstance first(kInstanceName, dir.path());
    QVERIFY(!first.AlreadyRunning(kPlayerWindowClass, true, {}));
    QStringList got;
    first.SetOnParameter(kPlayerWindowClass, [&](const QString& p) { got << p; });
    // This thread runs no event loop while the second start waits: the first cannot answer.
    SingleInstance second(kInstanceName, dir.path());
    int waits = 0;
    second.SetWait([&](int) { ++waits; });
    second.SetAnswerTimeout(300);
    QCOMPARE(second.AlreadyRunning(kPlayerWindowClass, true, params), running);
    QCOMPARE(waits, 0);
    // The second start never took over the first one's place.
    SingleInstance third(kInstanceName, dir.path());
    third.SetWait([](int) {});
    QVERIFY(third.AlreadyRunning(kPlayerWindowClass, false, {}));
  }

  void nothingIsSentWithoutParametersOrWhenNotAsked() {
    QTemporaryDir dir;
    SingleInstance first(kInstanceName, dir.path());
    QVERIFY(!first.AlreadyRunning(kPlayerWindowClass, true, {}));
    int records = 0;
    connect(&first, &SingleInstance::copyDataReceived, this, [&] { ++records; });
    first.SetOnParameter(kPlayerWindowClass, [](const QString&) {});
    for (const auto& [send, cls, params] :
         {std::tuple{true, QString(kPlayerWindowClass), QStringList{}},
          std::tuple{false, QString(kPlayerWindowClass), QStringList{"/m/a.mp4"}},
          std::tuple{true, QString(), QStringList{"/m/a.mp4"}}}) {
      SingleInstance other(kInstanceName, dir.path());
      int waits = 0;
      other.SetWait([&](int) { ++waits; });
      QVERIFY(other.AlreadyRunning(cls, send, params));
      QCOMPARE(waits, 0);
    }
    QCoreApplication::processEvents();
    QCOMPARE(records, 0);
  }
};

RK_TEST_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
