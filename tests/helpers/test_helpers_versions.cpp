// Version answers of the helper programs, and which extractors are told about the runtime.
#include <QFile>
#include <QSignalSpy>

#include "helpers/HelperLookup.h"
#include "helpers/HelperVersions.h"
#include "support/RkTest.h"

// Qt Test runs each plain slot once per row added by its _data partner. QFETCH finds a column by
// name and type, so a column renamed or retyped in one half of a pair must be changed in the other
// too.
class TestHelpersVersions : public QObject {
  Q_OBJECT
 private slots:
  void extractorVersion_data();
  void extractorVersion();
  void runtimeVersion_data();
  void runtimeVersion();
  void runtimeOption_data();
  void runtimeOption();
  void failedVersionReadIsReadAgain_data();
  void failedVersionReadIsReadAgain();
};

void TestHelpersVersions::extractorVersion_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QString>("text");  // empty: not a version
  // QVersionNumber keeps plain integers, here 2023, 3 and 4, so its own text would be 2023.3.4.
  // The expected text makes ExtractorVersionText put the leading zeros back.
  QTest::newRow("Debian 12's") << QByteArray("2023.03.04\n") << "2023.03.04";
  QTest::newRow("nightly build") << QByteArray("2025.11.12.232930\n") << "2025.11.12.232930";
  QTest::newRow("first line only") << QByteArray("2025.01.15\nsomething else\n") << "2025.01.15";
  // Three numbers with dots are not enough: month 13 and day 40 must make the parser return a null
  // version.
  QTest::newRow("no such date") << QByteArray("2025.13.40\n") << "";
  QTest::newRow("JSON of a stand-in") << QByteArray("{\"title\":\"x\"}\n") << "";
  QTest::newRow("words around it") << QByteArray("yt-dlp 2025.01.15\n") << "";
  QTest::newRow("nothing") << QByteArray() << "";
}

void TestHelpersVersions::extractorVersion() {
  QFETCH(QByteArray, output);
  QFETCH(QString, text);
  const QVersionNumber v = helpers::ParseExtractorVersion(output);
  // An empty text column means that parsing must yield a null version, one without any segments.
  // Only the other rows go on to the round trip back to text.
  QCOMPARE(v.isNull(), text.isEmpty());
  if (!text.isEmpty()) QCOMPARE(helpers::ExtractorVersionText(v), text);
}

void TestHelpersVersions::runtimeVersion_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<bool>("suitable");
  QTest::newRow("deno 2.5") << "deno"
                            << QByteArray(
                                   "deno 2.5.6 (stable, release, x86_64-unknown-linux-gnu)\n"
                                   "v8 14.0\ntypescript 5.9.2\n")
                            << true;
  // The lower bound itself must pass. The next row, 2.2.12, must fail although its last number is
  // larger, because the minor number decides first.
  QTest::newRow("deno 2.3.0") << "deno" << QByteArray("deno 2.3.0 (stable)\n") << true;
  QTest::newRow("deno 2.2") << "deno" << QByteArray("deno 2.2.12 (stable)\n") << false;
  QTest::newRow("deno 1.46") << "deno" << QByteArray("deno 1.46.3 (stable)\n") << false;
  QTest::newRow("node 20") << "node" << QByteArray("v20.11.1\n") << true;
  QTest::newRow("Debian 12's node 18") << "node" << QByteArray("v18.19.0\n") << false;
  // As a deno version 2.5.6 would be accepted, so this row guards against judging one kind's
  // answer by the other's rules.
  QTest::newRow("node answering like deno") << "node" << QByteArray("deno 2.5.6\n") << false;
  QTest::newRow("crashing runtime") << "deno" << QByteArray() << false;
}

void TestHelpersVersions::runtimeVersion() {
  QFETCH(QString, kind);
  QFETCH(QByteArray, output);
  QFETCH(bool, suitable);
  // Any kind other than "deno" goes to the node parser, so a row for a third kind would need a
  // branch of its own here.
  const QVersionNumber v =
      kind == "deno" ? helpers::ParseDenoVersion(output) : helpers::ParseNodeVersion(output);
  QCOMPARE(helpers::IsSuitableRuntime(kind, v), suitable);
}

void TestHelpersVersions::runtimeOption_data() {
  QTest::addColumn<QString>("extractor");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QStringList>("arguments");
  // The boundary is inclusive: 2025.11.12 gets the option, while 2025.11.11 in a later row gets no
  // arguments at all.
  QTest::newRow("first version with the option, deno")
      << "2025.11.12"
      << "deno" << QStringList{"--js-runtimes", "deno:/opt/rt"};
  QTest::newRow("later version, node") << "2026.01.02.1"
                                       << "node" << QStringList{"--js-runtimes", "node:/opt/rt"};
  QTest::newRow("the day before the option") << "2025.11.11"
                                             << "deno" << QStringList{};
  QTest::newRow("Debian 12's") << "2023.03.04"
                               << "node" << QStringList{};
  // The empty text is parsed to a null version, and that must count as too old rather than as new
  // enough.
  QTest::newRow("version unknown") << ""
                                   << "deno" << QStringList{};
  // The test sets the path for every row, so here the empty kind alone has to suppress the
  // arguments, even with an extractor that is recent enough.
  QTest::newRow("no runtime") << "2025.12.01"
                              << "" << QStringList{};
}

void TestHelpersVersions::runtimeOption() {
  QFETCH(QString, extractor);
  QFETCH(QString, kind);
  QFETCH(QStringList, arguments);
  helpers::Runtime runtime;
  runtime.Kind = kind;
  runtime.Path = "/opt/rt";
  QCOMPARE(helpers::RuntimeArguments(helpers::ParseExtractorVersion(extractor.toUtf8()), runtime),
           arguments);
}

void TestHelpersVersions::failedVersionReadIsReadAgain_data() {
  QTest::addColumn<QByteArray>("firstRun");  // what the program does the first time
  QTest::newRow("ended with an error") << QByteArray("echo 'ImportError' >&2; exit 1");
  // With exec, sleep takes over the shell's process, so ending that process leaves no sleeping
  // child behind. Its 30 seconds outlast both the limit of 1000 given to the read and the 10
  // second wait of the test.
  QTest::newRow("timed out") << QByteArray("exec sleep 30");
}

// A program that fails once (a busy machine, a slow disk) is asked again at the next use, so
// the extractor is not taken for one without the runtime option for the rest of the run.
void TestHelpersVersions::failedVersionReadIsReadAgain() {
  QFETCH(QByteArray, firstRun);
  // This marker file tells the script whether it has run before. The script touches it before
  // doing the firstRun part, so even a run that is cut off leaves it behind, and the second run
  // goes straight to the echo. The row's tag in the name keeps the rows from sharing a marker.
  const QString once = rktest::homeDir() + "/" + QTest::currentDataTag() + ".ran";
  const QString program =
      rktest::writeScript(QString("extractor-") + QTest::currentDataTag(),
                          "#!/bin/sh\nif [ ! -e '" + once.toUtf8() + "' ]; then touch '" +
                              once.toUtf8() + "'; " + firstRun + "; fi\necho 2025.12.01\n");
  QObject context;
  QByteArray answer;
  bool done = false;
  // A failing QTRY_VERIFY inside the lambda returns from the lambda only, not from the test.
  // Resetting the answer to "none", which matches neither an empty nor a good output, makes the
  // comparison after read() fail as well.
  auto read = [&] {
    answer = "none";
    done = false;
    helpers::ReadVersionOutput(program, &context, 1000, [&](const QByteArray& out) {
      answer = out;
      done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
  };
  read();
  QCOMPARE(answer, QByteArray());
  read();
  QCOMPARE(answer, QByteArray("2025.12.01\n"));
  // A good answer is kept: the program does not run again.
  QFile::remove(once);
  read();
  QCOMPARE(answer, QByteArray("2025.12.01\n"));
  // Another run would have touched the marker again, so its absence shows that the third answer
  // came without starting the program.
  QVERIFY(!QFile::exists(once));
}

RK_TEST_MAIN(TestHelpersVersions)
#include "test_helpers_versions.moc"
