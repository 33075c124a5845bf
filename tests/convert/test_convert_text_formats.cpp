// The text helpers the conversion panels share.
#include "shell/TextFormats.h"
#include "support/RkTest.h"

// Checks how a file name loses its extension, how a typed clock time becomes seconds, and how
// tenths and minutes are printed. The two parsers run over data tables whose columns are fetched
// by name, one run per row, while the printers are compared directly with literal results.
class TestTextFormats : public QObject {
  Q_OBJECT
 private slots:
  void namePart_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("last dot only") << "clip.tar.gz.avi"
                                   << "clip.tar.gz";
    QTest::newRow("no dot") << "README"
                            << "README";
    // The only dot comes first, so what stands before it is empty.
    QTest::newRow("leading dot") << ".hidden"
                                 << "";
    QTest::newRow("trailing dot") << "clip."
                                  << "clip";
    QTest::newRow("spaces and quotes") << "my \"best\" clip.mp4"
                                       << "my \"best\" clip";
  }
  void namePart() {
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(shell::NamePart(name), base);
  }

  void secondsFromClockText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");  // -1: not a time
    // The fraction is cut off, not rounded: .999 after three minutes still gives 180.
    QTest::newRow("with milliseconds") << "00:03:00.999" << 180;
    QTest::newRow("whole seconds") << "01:02:03" << 3723;
    // Two fields mean hours and minutes, not minutes and seconds: 2 * 3600 + 5 * 60 = 7500.
    QTest::newRow("hours and minutes") << "2:05" << 7500;
    QTest::newRow("last second of the day") << "23:59:59.999" << 86399;
    QTest::newRow("24 hours") << "24:00:00.000" << -1;
    QTest::newRow("minutes out of range") << "00:60:00" << -1;
    QTest::newRow("seconds out of range") << "00:00:60" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("words") << "about a minute" << -1;
    QTest::newRow("four fields") << "1:2:3:4" << -1;
    QTest::newRow("negative") << "-1:00:00" << -1;
  }
  void secondsFromClockText() {
    QFETCH(QString, text);
    QFETCH(int, seconds);
    const auto got = shell::SecondsFromClockText(text);
    // Refused text must give an empty optional; comparing value_or(-1) with -1 would also accept a
    // returned -1.
    if (seconds < 0)
      QVERIFY(!got.has_value());
    else
      QCOMPARE(got.value_or(-1), seconds);
  }

  void tenthsAndMinutes() {
    QCOMPARE(shell::TenthsText(37), QStringLiteral("3.7"));
    QCOMPARE(shell::TenthsText(0), QStringLiteral("0.0"));
    QCOMPARE(shell::TenthsText(1205), QStringLiteral("120.5"));
    QCOMPARE(shell::MinutesText(75), QStringLiteral("01:15"));
    // Whole hours are dropped: 3700 s is 61 min 40 s, shown as 01:40.
    QCOMPARE(shell::MinutesText(3700), QStringLiteral("01:40"));
    QCOMPARE(shell::MinutesText(0), QStringLiteral("00:00"));
  }
};

RK_TEST_MAIN(TestTextFormats)
#include "test_convert_text_formats.moc"
