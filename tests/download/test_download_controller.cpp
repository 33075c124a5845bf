// The Download panel's widgets and its controller, with a fake main window.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTextDocument>
#include <QUrlQuery>

#include "download/DownloadController.h"
#include "platform/ProfileFile.h"
#include "shell/Settings.h"
#include "support/FakePanelHost.h"
#include "support/FakePrompts.h"
#include "support/LocalHttpServer.h"
#include "support/ManualTimer.h"
#include "support/RkTest.h"

using rktest::HttpRequest;
using rktest::HttpResponse;
using rktest::manual;

namespace {

// Drives the Download panel the way a user would, with clicks, GO and menu entries, while small
// local HTTP servers play the media host, the web page and the resolver service. Each test builds
// a Panel, which holds the host, the prompts, the controller and the two parent widgets. Transfers
// run for real in the event loop, so results are awaited for up to kWait milliseconds; the queue's
// timers move only when a test ticks them. Environment variables and reelkeep.ini are shared by
// the whole process, so init() resets them before each run.
constexpr int kWait = 15000;

using FakeHost = rktest::FakePanelHost;

// A controller populated into a work area and an options panel of the window's sizes.
struct Panel {
  // The order of the members matters: they are built from top to bottom, and the controller's
  // initializer uses both the host and, through options(), the prompts.
  FakeHost host;
  // Shared with the controller's options, so a test can read afterwards which messages were shown.
  std::shared_ptr<rktest::FakePrompts> prompts = std::make_shared<rktest::FakePrompts>();
  download::DownloadController controller{host, options()};
  QGroupBox workArea{"Download Video"};
  QWidget optionsPanel;

  // `styleSheet`: what the main window gives its panels (fonts, frames).
  explicit Panel(const QString& styleSheet = {}) {
    // The closing slash is needed, because the tests append file names directly to this path.
    host.ws.OutputFolder = rktest::homeDir() + "/Documents/Reelkeep/";
    QDir().mkpath(host.ws.OutputFolder);
    workArea.setObjectName("GroupBox2");
    workArea.resize(487, 285);
    optionsPanel.setObjectName("Panel1");
    optionsPanel.resize(609, 105);
    // Set before populate(), so that the style is already in place when the controller creates and
    // places its widgets.
    optionsPanel.setStyleSheet(styleSheet);
    controller.populate(&workArea, &optionsPanel);
  }
  download::DownloadOptions options() {
    download::DownloadOptions o;
    o.prompts = prompts;
    // With hand-ticked timers the pause between two downloads lasts until the test ends it, not
    // for a span of real time.
    o.timers = rktest::ManualTimers();
    // Never the real update: it would reach the internet.
    o.updateHelpers = [](bool) { return helpers::UpdateOutcome{false, false, true, {}}; };
    return o;
  }
  download::DownloadQueue& queue() { return controller.queue(); }
};

}  // namespace

class TestDownloadController : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void populateBuildsThePanel();
  void progressCellShowsItsText();
  void helpParagraphsFitTheFrame_data();
  void helpParagraphsFitTheFrame();
  void clickOnAddressBoxPastes();
  void goThroughTheController();
  void queueReturnsToDownloadPanel_data();
  void queueReturnsToDownloadPanel();
  void contextMenuAndCancelLink();
  void whichResolverAnswers_data();
  void whichResolverAnswers();
  void soundOnlyAndSubtitlesKept();

 private:
  // The handlers of other local servers read this through `this` when a request comes, to name the
  // current media address.
  std::unique_ptr<rktest::LocalHttpServer> media_;
};

// Qt Test calls this before each test method and before each data row, so a variable or setting
// changed by one row does not reach the next.
void TestDownloadController::init() {
  media_ = std::make_unique<rktest::LocalHttpServer>([](const HttpRequest& r) {
    if (r.target == "/stall") {
      HttpResponse s{200, QByteArray(3000, 'x')};
      // 90000 bytes are announced but only 3000 sent, so the transfer shows progress and then
      // hangs until the server drops it.
      s.announcedLength = 90000;
      s.stall = true;
      return s;
    }
    // The 5000 bytes are what the tests later expect as the size of a finished file.
    return HttpResponse{200, QByteArray(5000, 'm')};
  });
  qputenv("RK_SITE_DOMAIN", "youtube.com");
  // Some tests set this variable and leave it set; without the reset they would decide which
  // resolver the next one uses.
  qunsetenv("RK_RESOLVER_BASE");
  // Removed first and then written again with a single key, so that options saved by an earlier
  // test are gone.
  QFile::remove(rktest::homeDir() + "/reelkeep.ini");
  // The offer to update the extractor has its own test (tests/helpers).
  QVERIFY(platform::WriteProfileString(rktest::homeDir() + "/reelkeep.ini", "Helpers", "AutoCheck",
                                       "0"));
  // Tests never run a real extractor program.
  qputenv("RK_EXTRACTOR", QString(rktest::homeDir() + "/no-extractor").toUtf8());
}

// The transferring entry's text stands over its bar, on screen and for screen readers.
void TestDownloadController::progressCellShowsItsText() {
  Panel p;
  QTreeView* list = p.controller.list();
  p.workArea.show();
  p.queue().Append("a.mp4", "http://media.example/a");
  download::DownloadListModel& model = p.queue().model();
  // The bar's maximum is 1000, so the position 370 set next stands for 37%.
  model.showProgressBar(0, 1000);
  model.setProgress(0, 1000, 370);
  const QModelIndex cell = model.index(0, 1);
  const QRect area = list->visualRect(cell);
  // Taken with the bar already at 370, so that the text is the only change between the two
  // pictures.
  const QImage bare = list->viewport()->grab(area).toImage();
  // The middle dots are not ASCII, hence the conversion from UTF-8.
  const QString text = QString::fromUtf8("37% \u00b7 2.4 MB/s \u00b7 0:42 left");
  model.setProgress(0, 1000, 370, text);
  QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), text);
  QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
  const QImage shown = list->viewport()->grab(area).toImage();
  QVERIFY(bare != shown);  // the text is drawn over the bar
  // The bar ends: the cell shows the entry's sub-item again.
  model.freeProgressBar(0);
  QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), QString("http://media.example/a"));
}

void TestDownloadController::populateBuildsThePanel() {
  Panel p;
  auto* list = p.workArea.findChild<QTreeView*>("ListView1");
  QVERIFY(list);
  QCOMPARE(list, p.controller.list());
  // Leaves 6 pixels to the right and below in the 487x285 work area: 6 + 475 = 481 and 18 + 261 =
  // 279.
  QCOMPARE(list->geometry(), QRect(6, 18, 475, 261));
  QVERIFY(p.workArea.rect().contains(list->geometry()));
  QHeaderView* header = list->header();
  for (int section : {0, 1}) QCOMPARE(header->sectionResizeMode(section), QHeaderView::Fixed);
  QCOMPARE(header->sectionSize(0), 300);
  QCOMPARE(header->sectionSize(1), 150);
  QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QString("Video Name"));
  QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QString("Progress"));
  QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
  QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);

  auto* box = p.optionsPanel.findChild<QLineEdit*>("Edit1");
  QVERIFY(box);
  QCOMPARE(box->geometry(), QRect(0, 49, 267, 21));
  QVERIFY(p.optionsPanel.findChild<QLabel*>("Label63"));
  // isHidden() is asked because the panel itself is not shown here; isVisible() would be false for
  // any child.
  QVERIFY(p.controller.cancelNotice()->isHidden());
  // The window's output-folder button goes at 570,44 (31x33): nothing of ours may lie there.
  const QRect button(570, 44, 31, 33);
  // Only direct children are compared, since a geometry is relative to the parent and deeper
  // widgets use other coordinates.
  for (QWidget* w : p.optionsPanel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    QVERIFY2(!w->geometry().intersects(button), qPrintable(w->metaObject()->className()));

  // The Progress cell shows the media address as its tool tip, the name cell the file name;
  // both as the text they are, also when it looks like markup.
  p.queue().Append("a.mp4", "http://media.example/a");
  p.queue().Append("<i>y.avi", "http://media.example/a<img src=x>");
  // Renders the tip as rich text and reads back what a user would see. A tip that was not escaped
  // would lose its "<i>" or "<img>" here.
  const auto shownTip = [&](int row, int column) {
    QTextDocument shown;
    shown.setHtml(list->model()->index(row, column).data(Qt::ToolTipRole).toString());
    return shown.toPlainText();
  };
  QCOMPARE(shownTip(0, 1), QString("http://media.example/a"));
  QCOMPARE(shownTip(1, 0), QString("<i>y.avi"));
  QCOMPARE(shownTip(1, 1), QString("http://media.example/a<img src=x>"));
}

void TestDownloadController::helpParagraphsFitTheFrame_data() {
  // The frame keeps its size while the font changes, so each row checks that the text adapts to
  // the frame.
  QTest::addColumn<QString>("family");
  QTest::addColumn<double>("points");
  QTest::newRow("the window's 8 pt") << "Tahoma, 'DejaVu Sans', sans-serif" << 8.0;
  QTest::newRow("7 pt") << "'DejaVu Sans'" << 7.0;
  QTest::newRow("10 pt") << "'DejaVu Sans'" << 10.0;
  QTest::newRow("13 pt") << "'DejaVu Sans'" << 13.0;
  QTest::newRow("narrow serif 9 pt") << "'DejaVu Serif Condensed', serif" << 9.0;
}

// Three separate paragraphs, each shown whole, inside the frame and clear of its border.
void TestDownloadController::helpParagraphsFitTheFrame() {
  QFETCH(QString, family);
  QFETCH(double, points);
  Panel p(QString("QWidget { font-family: %1; font-size: %2pt; }"
                  "QGroupBox { border: 1px solid #9aa0b0; border-radius: 6px; margin-top: 8px;"
                  " padding-top: 6px; }"
                  "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }")
              .arg(family)
              .arg(points));
  p.optionsPanel.show();
  // Visibility and the final layout can be relied on only after the window has been exposed.
  QVERIFY(QTest::qWaitForWindowExposed(&p.optionsPanel));
  auto* frame = p.optionsPanel.findChild<QGroupBox*>("HowToUse");
  QVERIFY(frame);
  QCOMPARE(frame->title(), QString("How to use"));
  // The frame ends at 275 + 292 = 567, just left of the output-folder button at 570, and at -2 +
  // 107 = 105, the panel's height.
  QCOMPARE(frame->geometry(), QRect(275, -2, 292, 107));
  // Children are found in the order they were added, so the indexes below also check the order of
  // the paragraphs.
  const QList<QLabel*> labels = frame->findChildren<QLabel*>();
  QCOMPARE(labels.size(), 3);
  QVERIFY(labels[0]->text().endsWith("Default output folder is Documents/Reelkeep"));
  QVERIFY(labels[1]->text().startsWith("For download YouTube video"));
  QVERIFY(labels[2]->text().startsWith("If available"));
  // The contents rectangle leaves out the border, padding and title space that the style sheet
  // gives the frame.
  const QRect inside = frame->contentsRect();
  for (int i = 0; i < labels.size(); ++i) {
    QLabel* label = labels[i];
    const QString what = QString("paragraph %1 at %2,%3 %4x%5 in %6,%7 %8x%9")
                             .arg(i)
                             .arg(label->x())
                             .arg(label->y())
                             .arg(label->width())
                             .arg(label->height())
                             .arg(inside.x())
                             .arg(inside.y())
                             .arg(inside.width())
                             .arg(inside.height());
    QVERIFY2(label->isVisible(), qPrintable(what));
    QVERIFY2(inside.contains(label->geometry()), qPrintable(what));
    // Word-wrapped text needs more height when the label is narrow; if that exceeds the label's
    // height, lines are cut off.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(what));
    // bottom() is the last row inside the label, so + 3 leaves at least two empty rows between
    // paragraphs.
    if (i > 0) QVERIFY2(label->y() >= labels[i - 1]->geometry().bottom() + 3, qPrintable(what));
  }
}

void TestDownloadController::clickOnAddressBoxPastes() {
  Panel p;
  QLineEdit* box = p.controller.addressBox();
  box->setText("typed");
  // Text that is no address must not replace what the user typed, even on a left click.
  QGuiApplication::clipboard()->setText("not an address");
  QTest::mouseClick(box, Qt::LeftButton);
  QCOMPARE(box->text(), QString("typed"));
  QGuiApplication::clipboard()->setText("https://www.youtube.com/watch?v=2");
  // The clipboard now holds a usable address, so this shows that the right button does not paste.
  QTest::mouseClick(box, Qt::RightButton);
  QCOMPARE(box->text(), QString("typed"));
  QTest::mouseClick(box, Qt::LeftButton);
  QCOMPARE(box->text(), QString("https://www.youtube.com/watch?v=2"));
}

void TestDownloadController::goThroughTheController() {
  Panel p;
  rktest::LocalHttpServer resolver([this](const HttpRequest&) {
    return HttpResponse{200, ("<VideoURLFLV>" + media_->base() + "m.flv</VideoURLFLV>" +
                              "<VideoName>Clip</VideoName>")
                                 .toUtf8()};
  });
  // Set after the controller was built, so the test passes only if the address of the service is
  // read later than that.
  qputenv("RK_RESOLVER_BASE", resolver.base().toUtf8());
  QLineEdit* box = p.controller.addressBox();
  // This host is outside the configured site domain, so GO leaves the address in the box and
  // queues nothing.
  box->setText("http://video.example.org/1");
  p.controller.go();
  QCOMPARE(box->text(), QString("http://video.example.org/1"));
  box->setText("http://www.youtube.com/watch?v=clip");
  p.controller.go();
  // An emptied box is the sign that the address was taken.
  QCOMPARE(box->text(), QString());
  QCOMPARE(p.queue().model().count(), 1);
  // The name comes from the service's answer and the ending from the FLV address.
  QCOMPARE(p.queue().model().entry(0).Caption, QString("Clip.flv"));
  QTRY_VERIFY_WITH_TIMEOUT(p.queue().model().entry(0).complete(), kWait);
  QCOMPARE(QFileInfo(p.host.ws.OutputFolder + "Clip.flv").size(), 5000);
  QVERIFY(p.prompts->messages.isEmpty());
}

void TestDownloadController::queueReturnsToDownloadPanel_data() {
  QTest::addColumn<int>("entries");
  QTest::addColumn<bool>("conversionBusy");
  QTest::newRow("another entry waits") << 2 << false;
  QTest::newRow("nothing waits") << 1 << false;
  QTest::newRow("a conversion runs") << 2 << true;
}

void TestDownloadController::queueReturnsToDownloadPanel() {
  QFETCH(int, entries);
  QFETCH(bool, conversionBusy);
  Panel p;
  for (int i = 0; i < entries; ++i)
    p.queue().Append(QString("w%1.mp4").arg(i), media_->base() + QString("w%1").arg(i));
  p.queue().StartNext();
  // A web page is opened while the first transfer runs.
  p.host.st.ActiveMode = shell::Mode::None;
  p.host.st.SearchPageShown = true;
  p.host.st.ConversionBusy = conversionBusy;
  QTRY_VERIFY_WITH_TIMEOUT(p.queue().model().entry(0).complete(), kWait);
  auto& timer10 = manual(p.queue().Timer10());
  // With nothing left to start, the pause timer is not set going and the panel the user chose
  // stays.
  if (entries == 1) {
    QVERIFY(!timer10.isActive());
    QCOMPARE(p.host.switches, 0);
    QCOMPARE(p.host.st.ActiveMode, shell::Mode::None);
    return;
  }
  QCOMPARE(p.host.st.ActiveMode, shell::Mode::None);  // not before the pause is over
  QVERIFY(timer10.tick());
  QCOMPARE(p.host.switches, 1);
  // The host is asked to switch in both cases, but the mode remains None while a conversion runs.
  // The next transfer starts either way.
  QCOMPARE(p.host.st.ActiveMode, conversionBusy ? shell::Mode::None : shell::Mode::Download);
  QVERIFY(p.host.st.DownloadBusy);
  QTRY_VERIFY_WITH_TIMEOUT(p.queue().model().entry(1).complete(), kWait);
}

void TestDownloadController::contextMenuAndCancelLink() {
  Panel p;
  p.optionsPanel.show();
  // base() ends in a slash, so this is the /stall address that init()'s server leaves hanging.
  p.queue().Append("stall.mp4", media_->base() + "stall");
  p.queue().Append("later.mp4", media_->base() + "later");
  p.queue().StartNext();
  QTRY_VERIFY_WITH_TIMEOUT(p.queue().ProgressBarShown(), kWait);
  // Called directly, without opening a menu on screen, to bring the enabled state of the actions
  // up to date.
  p.controller.PopupMenu6Popup();
  const auto actions = p.controller.popupMenu()->actions();
  QCOMPARE(actions.size(), 8);  // then a separator and the hand-off of a finished entry
  QCOMPARE(actions[0]->text(), QString("Remove URL"));
  QCOMPARE(actions[1]->text(), QString("Clear List"));
  // While an entry is being transferred, neither removing nor clearing may take it out of the
  // list.
  QVERIFY(!actions[0]->isEnabled() && !actions[1]->isEnabled());

  // The cancel notice stays hidden until this timer ticks during a transfer.
  QVERIFY(manual(p.queue().Timer11()).tick());
  QVERIFY(!p.controller.cancelNotice()->isHidden());
  auto* link = p.optionsPanel.findChild<QLabel*>("Label63");
  QTest::mouseClick(link, Qt::LeftButton);
  QVERIFY(p.controller.cancelNotice()->isHidden());
  // The click only records the request; the transfer is still hanging at this point.
  QVERIFY(p.queue().DownloadCancelRequested());

  media_->dropStalled();  // the cancelled transfer ends: no failure to tell, the entry waits
  QTRY_VERIFY_WITH_TIMEOUT(!p.host.st.DownloadBusy, kWait);
  QVERIFY(p.prompts->messages.isEmpty());
  // The sub-item is the address again in place of progress, so the entry can be started later.
  QCOMPARE(p.queue().model().entry(0).SubItem, media_->base() + "stall");
  // The actions do not follow the queue by themselves in this test; the handler has to run again
  // before they are enabled.
  p.controller.PopupMenu6Popup();
  QVERIFY(actions[0]->isEnabled() && actions[1]->isEnabled());
  // Selects the second row, so that the removal can be told from one that simply takes the first
  // entry.
  p.controller.list()->setCurrentIndex(p.queue().model().index(1, 0));
  actions[0]->trigger();
  QCOMPARE(p.queue().model().count(), 1);
  QCOMPARE(p.queue().model().entry(0).Caption, QString("stall.mp4"));
  actions[1]->trigger();
  QCOMPARE(p.queue().model().count(), 0);
}

void TestDownloadController::whichResolverAnswers_data() {
  QTest::addColumn<QString>("env");  // "service", "closed" or empty
  QTest::addColumn<QString>("ini");
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("caption");  // empty: nothing queued
  QTest::addColumn<QString>("message");
  QTest::newRow("nothing configured: the page's tags") << ""
                                                       << ""
                                                       << "tagged"
                                                       << "Sea Trip.mp4"
                                                       << "";
  QTest::newRow("nothing configured: no tags, no extractor")
      << ""
      << ""
      << "plain"
      << ""
      << "Cannot find download URL! This address needs a video extractor program; install yt-dlp "
         "and try again.";
  QTest::newRow("service named in reelkeep.ini") << ""
                                                 << "service"
                                                 << "plain"
                                                 << "Clip.flv"
                                                 << "";
  // The ini names a closed port, so a wrong order of preference would end in a failure instead of
  // Clip.flv.
  QTest::newRow("the environment wins over reelkeep.ini") << "service"
                                                          << "closed"
                                                          << "plain"
                                                          << "Clip.flv"
                                                          << "";
  // The page has usable tags, yet they are not tried: a configured service that fails is reported,
  // not replaced by the built-in way.
  QTest::newRow("configured service unreachable")
      << ""
      << "closed"
      << "tagged"
      << ""
      << "Cannot find download URL! Check your Internet connection or firewall settings.";
}

void TestDownloadController::whichResolverAnswers() {
  QFETCH(QString, env);
  QFETCH(QString, ini);
  QFETCH(QString, page);
  QFETCH(QString, caption);
  QFETCH(QString, message);
  rktest::LocalHttpServer site([this](const HttpRequest& r) {
    // The caption is made from the title and the media address: "Sea: Trip!" loses its colon and
    // exclamation mark, and sea.mp4 supplies the ending.
    if (r.target == "/tagged")
      return HttpResponse{200, R"(<html><head><meta property="og:title" content="Sea: Trip!">
        <meta property="og:video" content=")" +
                                   media_->base().toUtf8() + R"(sea.mp4"></head></html>)"};
    return HttpResponse{200, "<html><head><title>Plain</title></head></html>"};
  });
  rktest::LocalHttpServer service([this](const HttpRequest&) {
    return HttpResponse{200, ("<VideoURLFLV>" + media_->base() + "m.flv</VideoURLFLV>" +
                              "<VideoName>Clip</VideoName>")
                                 .toUtf8()};
  });
  // Any word other than "service" gives a port on which nothing listens, so the connection fails
  // quickly.
  auto address = [&](const QString& which) {
    // Written as a user would, without the closing "/".
    return which == "service"
               ? service.base().chopped(1)
               : QString("http://127.0.0.1:%1").arg(rktest::LocalHttpServer::closedPort());
  };
  if (!env.isEmpty()) qputenv("RK_RESOLVER_BASE", address(env).toUtf8());
  Panel p;
  if (!ini.isEmpty())
    QVERIFY(
        platform::WriteProfileString(p.host.settings().path(), "Resolver", "Base", address(ini)));
  // Replaces the domain set in init(), so that GO accepts pages from the local server.
  qputenv("RK_SITE_DOMAIN", "127.0.0.1");
  p.controller.addressBox()->setText(site.base() + page);
  p.controller.go();
  QCOMPARE(p.controller.addressBox()->text(), QString());
  // The built-in resolver answers in the background.
  QTRY_VERIFY_WITH_TIMEOUT(p.queue().model().count() == 0 || p.queue().model().entry(0).resolved(),
                           kWait);
  QCOMPARE(p.prompts->messages, message.isEmpty() ? QStringList() : QStringList{message});
  // Being configured is what counts, in either place, even when the service cannot be reached.
  QCOMPARE(p.controller.resolver().UsesService(), !(env + ini).isEmpty());
  // A failed resolution must leave no entry behind; there is then no file to wait for.
  if (caption.isEmpty()) {
    QCOMPARE(p.queue().model().count(), 0);
    return;
  }
  QCOMPARE(p.queue().model().count(), 1);
  QCOMPARE(p.queue().model().entry(0).Caption, caption);
  QTRY_VERIFY_WITH_TIMEOUT(p.queue().model().entry(0).complete(), kWait);
  QCOMPARE(QFileInfo(p.host.ws.OutputFolder + caption).size(), 5000);
}

// The two options sit above the address's caption, cover nothing, and are kept in
// reelkeep.ini, where the next GO's resolution reads them.
void TestDownloadController::soundOnlyAndSubtitlesKept() {
  const QString ini = rktest::homeDir() + "/reelkeep.ini";
  {
    // This panel lives in its own block and is gone before the second is built, so the values seen
    // there must come from the file.
    Panel p;
    auto* sound = p.optionsPanel.findChild<QCheckBox*>("SoundOnly");
    auto* subtitles = p.optionsPanel.findChild<QLineEdit*>("SubtitleLanguages");
    QVERIFY(sound && subtitles);
    QCOMPARE(sound->text(), QString("Sound only"));
    QVERIFY(!sound->isChecked());
    QCOMPARE(subtitles->text(), QString());
    p.optionsPanel.show();
    const QList<QWidget*> shown =
        p.optionsPanel.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // Widgets that are not visible, such as the cancel notice, may share a place with others and
    // are skipped.
    for (QWidget* a : shown)
      for (QWidget* b : shown)
        if (a != b && a->isVisible() && b->isVisible())
          QVERIFY2(!a->geometry().intersects(b->geometry()),
                   qPrintable(a->objectName() + " " + b->objectName()));
    sound->click();
    subtitles->setText("en, de");
    // Read straight after the change: the options are written at once, not when the panel closes.
    QCOMPARE(platform::ReadProfileString(ini, "Download", "SoundOnly", {}), QString("1"));
    QCOMPARE(platform::ReadProfileString(ini, "Download", "SubtitleLanguages", {}),
             QString("en, de"));
    QVERIFY(download::ConfiguredSoundOnly(ini));
    // The text is kept as typed, and the space after the comma is dropped only when the list is
    // read.
    QCOMPARE(download::ConfiguredSubtitleLanguages(ini), (QStringList{"en", "de"}));
  }
  Panel again;
  QVERIFY(again.controller.soundOnlyBox()->isChecked());
  QCOMPARE(again.controller.subtitlesBox()->text(), QString("en, de"));
  // A second click has to store the off state too, or the option would come back at the next
  // start.
  again.controller.soundOnlyBox()->click();
  QVERIFY(!download::ConfiguredSoundOnly(ini));
}

RK_TEST_GUI_MAIN(TestDownloadController)
#include "test_download_controller.moc"
