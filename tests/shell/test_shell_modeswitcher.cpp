// Panel switching guards, reset sequences and GO dispatch.
#include "shell/ModeSwitcher.h"
#include "support/RkTest.h"

using shell::Mode;
using shell::ModeSwitcher;
using shell::WindowState;

// Lets Mode be stored in QTest data columns, which addColumn<Mode>, the row stream and
// QFETCH(Mode, ...) rely on. The macro has to stand at global scope and before the first use of
// such a column.
Q_DECLARE_METATYPE(shell::Mode)

namespace {
// Records every call, in order, as short words.
struct Recorder : shell::ResetHooks, shell::PanelView {
  QStringList calls;
  WindowState* state = nullptr;
  void StopPreview() override { calls << "stopPreview"; }
  void StopRingtone() override { calls << "stopRingtone"; }
  void ClearWaveform() override { calls << "clearWaveform"; }
  void ZeroSliders() override { calls << "zeroSliders"; }
  void HideWebPanel() override { calls << "hideWeb"; }
  // Writes the numeric value of the Mode, so the expected words depend on the enumerator values:
  // "front1" is Download, "front2" Convert, "front3" Ringtone and "front4" Edit. Renumbering the
  // enum breaks the expected lists below.
  void BringToFront(Mode m) override { calls << QString("front%1").arg(int(m)); }
};

// Single bits, so a row can combine them with |. The first three fill the values 0 to 7, which is
// what lets goDispatch_data() count through their combinations.
enum Flags { kDownloadBusy = 1, kConversionBusy = 2, kConnected = 4, kWebShown = 8 };

// Unpacks a flag mask into a fresh WindowState; fields without a flag keep their defaults.
// kWebShown stands for the search page only, so a test that needs the account page sets that field
// itself.
WindowState stateFor(Mode mode, int flags) {
  WindowState s;
  s.ActiveMode = mode;
  s.DownloadBusy = flags & kDownloadBusy;
  s.ConversionBusy = flags & kConversionBusy;
  s.Connected = flags & kConnected;
  s.SearchPageShown = flags & kWebShown;
  return s;
}
}  // namespace

// Each test hands the switcher one WindowState and the same Recorder twice, as reset hooks and as
// panel view. Both kinds of call therefore land in one list, and their order relative to each
// other can be checked.
class TestModeSwitcher : public QObject {
  Q_OBJECT
 private slots:
  // Builds 40 rows, five modes times eight flag values, and works out the target instead of
  // listing it. Download with flags 5 (transferring, connected) stays Download; flags 1 gives None
  // for want of a connection, and flags 6 gives None because a conversion runs. A running transfer
  // alone changes no target.
  void goDispatch_data() {
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("flags");
    QTest::addColumn<Mode>("target");
    const Mode modes[] = {Mode::Download, Mode::Convert, Mode::Ringtone, Mode::Edit, Mode::None};
    for (Mode m : modes) {
      for (int flags = 0; flags < 8; ++flags) {
        Mode expected = m;
        if (flags & kConversionBusy) expected = Mode::None;
        if (m == Mode::Download && !(flags & kConnected)) expected = Mode::None;
        QTest::addRow("mode%d flags%d", int(m), flags) << m << flags << expected;
      }
    }
  }
  void goDispatch() {
    QFETCH(Mode, mode);
    QFETCH(int, flags);
    QFETCH(Mode, target);
    WindowState s = stateFor(mode, flags);
    Recorder r;
    // GoTarget() is checked by its return value only; the recorder is there because the
    // constructor asks for one.
    QCOMPARE(ModeSwitcher(s, r, r).GoTarget(), target);
  }

  void switchGuards_data() {
    QTest::addColumn<int>("button");  // the Mode the button switches to
    QTest::addColumn<Mode>("from");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("switched");
    auto row = [](const char* name, Mode to, Mode from, int flags, bool ok) {
      QTest::newRow(name) << int(to) << from << flags << ok;
    };
    row("download idle", Mode::Download, Mode::Convert, 0, true);
    row("download while converting", Mode::Download, Mode::Convert, kConversionBusy, false);
    row("download while transferring", Mode::Download, Mode::Edit, kDownloadBusy, false);
    // With a web page in front, a running transfer no longer blocks the way back to the download
    // panel; compare the row above, where the same flag refuses the switch.
    row("download while transferring, web shown", Mode::Download, Mode::None,
        kDownloadBusy | kWebShown, true);
    // The web page lifts the transfer guard but not the conversion guard.
    row("download while both busy, web shown", Mode::Download, Mode::None,
        kDownloadBusy | kConversionBusy | kWebShown, false);
    row("convert idle", Mode::Convert, Mode::Download, 0, true);
    row("convert while transferring", Mode::Convert, Mode::Download, kDownloadBusy, false);
    row("convert while converting", Mode::Convert, Mode::Convert, kConversionBusy, false);
    row("ringtone idle", Mode::Ringtone, Mode::Download, 0, true);
    // Pressing Ringtone while already there is refused, whereas the last row expects a repeated
    // Edit to be accepted.
    row("ringtone already", Mode::Ringtone, Mode::Ringtone, 0, false);
    row("ringtone while transferring", Mode::Ringtone, Mode::Download, kDownloadBusy, false);
    row("edit idle", Mode::Edit, Mode::Download, 0, true);
    row("edit while converting", Mode::Edit, Mode::Convert, kConversionBusy, false);
    row("edit again", Mode::Edit, Mode::Edit, 0, true);
  }
  void switchGuards() {
    QFETCH(int, button);
    QFETCH(Mode, from);
    QFETCH(int, flags);
    QFETCH(bool, switched);
    WindowState s = stateFor(from, flags);
    s.CurrentFile = "clip.avi";
    Recorder r;
    ModeSwitcher sw(s, r, r);
    bool result = false;
    switch (Mode(button)) {
      case Mode::Download:
        result = sw.SwitchToDownload();
        break;
      case Mode::Convert:
        result = sw.SwitchToConvert();
        break;
      case Mode::Ringtone:
        result = sw.SwitchToRingtone();
        break;
      case Mode::Edit:
        result = sw.SwitchToEdit();
        break;
      default:
        // QFAIL returns from the test function, so a row with an unknown button cannot go on to
        // the comparisons.
        QFAIL("bad row");
    }
    QCOMPARE(result, switched);
    // For "edit again" the mode is Edit before and after, so there only the returned flag tells
    // acceptance from refusal.
    QCOMPARE(s.ActiveMode, switched ? Mode(button) : from);
    // A refused switch must leave no trace: the guards have to be decided before the first hook or
    // panel call, or a busy window would lose its preview.
    if (!switched) QVERIFY2(r.calls.isEmpty(), qPrintable(r.calls.join(',')));
  }

  // Expected call lists per switch, in exact order. In the rows, + binds tighter than <<, so each
  // joined list goes into the one "calls" column.
  void resetSequences_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<Mode>("from");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("fileKept");
    const QStringList media = {"stopPreview", "stopRingtone", "clearWaveform", "zeroSliders"};
    // The same as the media list without stopPreview; it is what leaving the ringtone panel adds.
    const QStringList unload = {"stopRingtone", "clearWaveform", "zeroSliders"};
    QTest::newRow("download from convert")
        << int(Mode::Download) << Mode::Convert
        << QStringList{"hideWeb"} + media + QStringList{"front1"} << false;
    // Leaving the ringtone panel unloads first and then runs the full reset as well, so
    // stopRingtone, clearWaveform and zeroSliders each appear twice.
    QTest::newRow("download from ringtone")
        << int(Mode::Download) << Mode::Ringtone
        << unload + QStringList{"hideWeb"} + media + QStringList{"front1"} << false;
    QTest::newRow("convert from ringtone")
        << int(Mode::Convert) << Mode::Ringtone
        << unload + QStringList{"hideWeb"} + media + QStringList{"front2"} << false;
    // Ringtone raises its panel before the media reset, while Download and Convert raise theirs
    // last.
    QTest::newRow("ringtone from edit")
        << int(Mode::Ringtone) << Mode::Edit << QStringList{"hideWeb", "front3"} + media << false;
    QTest::newRow("edit from download keeps the preview")
        << int(Mode::Edit) << Mode::Download << QStringList{"hideWeb", "front4"} << true;
    // The unload is wrapped in two hideWeb calls, and here Edit drops the file it would keep when
    // coming from Download.
    QTest::newRow("edit from ringtone unloads")
        << int(Mode::Edit) << Mode::Ringtone
        << QStringList{"hideWeb"} + unload + QStringList{"hideWeb", "front4"} << false;
  }
  void resetSequences() {
    QFETCH(int, button);
    QFETCH(Mode, from);
    QFETCH(QStringList, calls);
    QFETCH(bool, fileKept);
    // No flags, so no busy guard stands in the way and each row reaches its reset sequence.
    WindowState s = stateFor(from, 0);
    // Starts non-empty, so that an empty name afterwards proves the switch cleared it.
    s.CurrentFile = "clip.avi";
    Recorder r;
    ModeSwitcher sw(s, r, r);
    switch (Mode(button)) {
      case Mode::Download:
        sw.SwitchToDownload();
        break;
      case Mode::Convert:
        sw.SwitchToConvert();
        break;
      case Mode::Ringtone:
        sw.SwitchToRingtone();
        break;
      case Mode::Edit:
        sw.SwitchToEdit();
        break;
      default:
        QFAIL("bad row");
    }
    QCOMPARE(r.calls, calls);
    QCOMPARE(s.CurrentFile.isEmpty(), !fileKept);
  }

  void downloadFromWebPageWhileTransferring() {
    WindowState s = stateFor(Mode::None, kDownloadBusy);
    // The account page must lift the transfer guard just as the search page does in
    // switchGuards_data().
    s.AccountPageShown = true;
    Recorder r;
    QVERIFY(ModeSwitcher(s, r, r).SwitchToDownload());
    // The inner parentheses keep the commas of the braced list from being read as extra macro
    // arguments.
    QCOMPARE(r.calls, (QStringList{"hideWeb", "stopPreview", "stopRingtone", "clearWaveform",
                                   "zeroSliders", "front1"}));
  }
};

RK_TEST_MAIN(TestModeSwitcher)
#include "test_shell_modeswitcher.moc"
