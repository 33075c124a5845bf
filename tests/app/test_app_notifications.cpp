// Desktop notifications when long work ends while the window is not the active one, received by
// a test notification service on a private session bus started for this test.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <clocale>
#include <csignal>
#include <cstdio>

#include "app/Controllers.h"
#include "convert/ConvertBatch.h"
#include "convert/ConvertController.h"
#include "download/DownloadController.h"
#include "download/list/DownloadQueue.h"
#include "edit/EditController.h"
#include "platform/Desktop.h"
#include "platform/Notifications.h"
#include "shell/TForm1.h"
#include "support/LocalHttpServer.h"
#include "support/QuietServices.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

using platform::DBusNotifications;
using rktest::HttpRequest;
using rktest::HttpResponse;

namespace {
// Upper limit in milliseconds for every wait in this test. The waits end as soon as their
// condition holds, so a large value costs time only on failure.
constexpr int kWait = 60000;
QString busAddress;
// Stays 0 until the daemon's process id has been read; cleanupTestCase signals only a positive
// one.
qint64 busPid = 0;

// Starts a private session bus; its address goes into the environment before the application
// (and Qt's bus connection) exists.
bool startPrivateBus() {
  // The daemon prints its address and then its process id to descriptor 1, which is the pipe read
  // here. With --fork it carries on in the background after pclose, so it has to be ended by its
  // id later.
  FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
  if (!out) return false;
  char line[512];
  if (std::fgets(line, sizeof line, out)) busAddress = QString::fromLocal8Bit(line).trimmed();
  if (std::fgets(line, sizeof line, out)) busPid = QByteArray(line).trimmed().toLongLong();
  pclose(out);
  // Text that is no number turns into 0 in toLongLong, so this covers an unreadable id as well as
  // a missing line. The environment is changed only once both values are there.
  if (busAddress.isEmpty() || busPid <= 0) return false;
  qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toLocal8Bit());
  return true;
}
}  // namespace

// The test notification service: records each Notify and counts the capability questions.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  // What one Notify brought, kept for comparison. The replaced id, the icon and the timeout are
  // not recorded.
  struct Call {
    QString app, summary, body;
    QStringList actions;
    QVariantMap hints;
  };
  QList<Call> calls;
  // Answered to GetCapabilities. Without "body-markup" the sender must leave the body unescaped;
  // one test swaps the list and puts this one back.
  QStringList capabilities{"actions", "body"};
  int capabilityQuestions = 0;

 public slots:
  // Qt finds the slot by the D-Bus types of the call, so the parameter types and their order must
  // stay those of the notification interface, unused ones included.
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int) {
    calls.append({app, summary, body, actions, hints});
    // The id is the number of calls recorded so far: 1 for the first after a clear(). actionsAct
    // relies on this to name the notification it answers.
    return uint(calls.size());
  }
  QStringList GetCapabilities() {
    ++capabilityQuestions;
    return capabilities;
  }
};

// The slots run in the order they are declared and share one window, one bus and one service.
// noServiceNoError must come before startService, and the tests after startService need the
// service it registers.
class TestAppNotifications : public QObject {
  Q_OBJECT
  std::unique_ptr<shell::TForm1> window_;
  // A second top-level window that takes the activation, which puts the main window in the
  // background.
  std::unique_ptr<QWidget> other_;
  FakeNotificationService service_;
  // QDBusConnection has no default constructor, so the member starts from a name and gets its real
  // connection in startService.
  QDBusConnection serviceBus_{QString()};
  QString clip_;
  QStringList foldersOpened_;

  // Looked up among the window's children on each call; null if there is none, which
  // noServiceNoError checks after its first notice.
  DBusNotifications* notifier() const { return window_->findChild<DBusNotifications*>(); }
  // Activation is granted by the window system some time after the request, so both helpers wait
  // until the window reports the new state.
  void deactivate() {
    other_->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!window_->isActiveWindow(), kWait);
  }
  void activate() {
    window_->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window_->isActiveWindow(), kWait);
  }
  // Notifies with the window in the background and waits for the bus's answer.
  bool notifyAndWait(const QString& summary, const QString& body, const QString& path) {
    // The spy is attached after the call, so this works only as long as the answer arrives through
    // the event loop and not from inside workFinished.
    window_->workFinished(summary, body, path);
    QSignalSpy answered(notifier(), &DBusNotifications::answered);
    // The signal's first argument tells whether a service took the notice. The && keeps first()
    // from being called on an empty list after a timeout.
    return answered.wait(kWait) && answered.first().first().toBool();
  }

 private slots:
  void initTestCase() {
    // A failure in initTestCase makes Qt Test skip the test functions, so without a bus this one
    // message is reported instead of a timeout in each.
    QVERIFY2(!busAddress.isEmpty(), "no private session bus");
    window_ = std::make_unique<shell::TForm1>(&app::MakeController, rktest::QuietServices());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    other_ = std::make_unique<QWidget>();
    other_->setGeometry(900, 600, 100, 100);
    other_->show();
    QVERIFY(QTest::qWaitForWindowExposed(other_.get()));
    clip_ = rktest::makeClip(window_->workspace().OutputFolder, "song.avi", 1, "160x120");
    QVERIFY(!clip_.isEmpty());
    // Records the folder and reports success, so no file manager is started on the desktop.
    platform::SetFolderOpener([this](const QString& f) {
      foldersOpened_ << f;
      return true;
    });
  }

  void cleanupTestCase() {
    // The window goes first, while the bus it talks to is still running.
    window_.reset();
    if (busPid > 0) ::kill(pid_t(busPid), SIGTERM);
  }

  // The bus is there but no notification service: nothing shown, nothing said.
  void noServiceNoError() {
    deactivate();
    window_->workFinished("Download Complete", "song.avi", clip_);
    QVERIFY(notifier());
    QSignalSpy answered(notifier(), &DBusNotifications::answered);
    QVERIFY(answered.wait(kWait));
    // The answer still comes when nobody receives the notice, but carries false; silence would
    // have failed the wait above.
    QCOMPARE(answered.first().first().toBool(), false);
  }

  void startService() {
    // A named connection of its own makes the service a separate client of the bus, although it
    // lives in the same process as the window.
    serviceBus_ = QDBusConnection::connectToBus(busAddress, "notification-service");
    QVERIFY(serviceBus_.isConnected());
    // The object is registered before the service name, so a caller that sees the name already
    // finds the object behind it.
    QVERIFY(serviceBus_.registerObject(DBusNotifications::kPath, &service_,
                                       QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus_.registerService(DBusNotifications::kService));
  }

  // Nothing is sent while the window is active; the actions follow what the path allows; the
  // body goes as it is to this service, which does not read markup.
  void summaryAndActions_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("path");  // "clip": the test clip; "folder": its folder
    QTest::addColumn<QString>("sentBody");
    QTest::addColumn<QStringList>("actions");
    // The list alternates between an action's key and its label, so two actions make four strings.
    // The later checks for a size of 4 mean both Play and Show in Folder.
    const QStringList both{"play", "Play", "folder", "Show in Folder"};
    QTest::newRow("a file") << "song.avi"
                            << "clip"
                            << "song.avi" << both;
    QTest::newRow("a folder") << "Reelkeep"
                              << "folder"
                              << "Reelkeep" << QStringList{"folder", "Show in Folder"};
    QTest::newRow("nothing left") << "a.avi"
                                  << ""
                                  << "a.avi" << QStringList();
    QTest::newRow("a name with markup") << "<b>x</b> & y.avi"
                                        << "clip"
                                        << "<b>x</b> & y.avi" << both;
  }
  void summaryAndActions() {
    QFETCH(QString, body);
    QFETCH(QString, path);
    QFETCH(QString, sentBody);
    QFETCH(QStringList, actions);
    // Turns the row's word into a real path; a word other than these two, such as that of the
    // "nothing left" row, gives a null path and so no actions.
    const QString target = path == "clip"     ? clip_
                           : path == "folder" ? QFileInfo(clip_).absolutePath()
                                              : QString();
    service_.calls.clear();
    activate();
    window_->workFinished("Conversion Complete", body, target);  // not sent: the user looks
    deactivate();
    QVERIFY(notifyAndWait("Conversion Complete", body, target));
    // Messages from one connection arrive in order: only the second one was sent.
    QCOMPARE(service_.calls.size(), 1);
    QCOMPARE(service_.calls[0].app, QString("Reelkeep"));
    QCOMPARE(service_.calls[0].summary, QString("Conversion Complete"));
    QCOMPARE(service_.calls[0].body, sentBody);
    QCOMPARE(service_.calls[0].actions, actions);
    QCOMPARE(service_.calls[0].hints.value("desktop-entry").toString(),
             QString("org.reelkeep.Reelkeep"));
  }

  // The body is escaped only for a server that reads it as markup; the server is asked once,
  // and notices sent before its answer wait for it.
  void bodyMarkupAsTheServerReadsIt_data() {
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("sentBody");
    QTest::newRow("plain text server") << QStringList{"actions", "body"} << "<b>x</b> & y.avi";
    QTest::newRow("markup server")
        << QStringList{"actions", "body", "body-markup"} << "&lt;b&gt;x&lt;/b&gt; &amp; y.avi";
  }
  void bodyMarkupAsTheServerReadsIt() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, sentBody);
    service_.capabilities = capabilities;
    service_.capabilityQuestions = 0;
    service_.calls.clear();
    // A notifier of its own, not the window's, which may already have asked the service for its
    // capabilities in an earlier test.
    DBusNotifications notifier("org.reelkeep.Reelkeep");
    QSignalSpy answered(&notifier, &DBusNotifications::answered);
    // No events are processed between these two calls, so the second is made before the answer
    // about capabilities can be handled. The third, sent after both were answered, shows that the
    // answer is kept: three notices, one question.
    notifier.Notify("Download Complete", "<b>x</b> & y.avi", QString());
    notifier.Notify("Conversion Complete", "<b>x</b> & y.avi", QString());
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, kWait);
    notifier.Notify("Merge Complete", "<b>x</b> & y.avi", QString());
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 3, kWait);
    QCOMPARE(service_.capabilityQuestions, 1);
    QCOMPARE(service_.calls.size(), 3);
    QStringList summaries;
    for (const auto& call : service_.calls) {
      summaries << call.summary;
      QCOMPARE(call.body, sentBody);
      QCOMPARE(call.hints.value("desktop-entry").toString(), QString("org.reelkeep.Reelkeep"));
    }
    // Notices that had to wait go out in the order they were made.
    QCOMPARE(summaries,
             (QStringList{"Download Complete", "Conversion Complete", "Merge Complete"}));
    service_.capabilities = QStringList{"actions", "body"};
  }

  // The notification's actions play the file in the player and open its folder.
  void actionsAct() {
    const QString played = QDir::tempPath() + "/played.txt";
    // arg() fills in only %1; the %s is left for the shell's printf, which writes the path without
    // a line end, so the file can be compared with clip_ as it is.
    qputenv("RK_PLAYER", rktest::writeScript("rkplayer", QStringLiteral("#!/bin/sh\nprintf '%s' "
                                                                        "\"$1\" > '%1'\n")
                                                             .arg(played)
                                                             .toUtf8())
                             .toLocal8Bit());
    service_.calls.clear();
    deactivate();
    QVERIFY(notifyAndWait("Download Complete", "song.avi", clip_));
    // Equals the id that Notify returned, here 1, since the list was cleared before the single
    // notice.
    const uint id = uint(service_.calls.size());
    const auto invoke = [&](const char* action) {
      // Plays the part of a desktop on which the user clicked: the signal carries the
      // notification's id and the action's key, and is sent from the service's connection.
      QDBusMessage signal = QDBusMessage::createSignal(
          DBusNotifications::kPath, DBusNotifications::kService, "ActionInvoked");
      signal << id << QString(action);
      QVERIFY(serviceBus_.send(signal));
    };
    invoke("play");
    // The shell creates the file before printf writes to it, so the wait is for content and not
    // for mere existence.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(played).size() > 0, kWait);
    QFile f(played);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(f.readAll()), clip_);
    foldersOpened_.clear();
    invoke("folder");
    QTRY_COMPARE_WITH_TIMEOUT(foldersOpened_, QStringList{QFileInfo(clip_).absolutePath()}, kWait);
  }

  // A download that ends behind another window says so; a merge and a ringtone export likewise.
  void downloadMergeAndRingtoneNotify() {
    // Answers each request with the same 5000 bytes. They are no real media, which is enough where
    // only the end of the download matters.
    rktest::LocalHttpServer media([](const HttpRequest&) {
      return HttpResponse{200, QByteArray(5000, 'm')};
    });
    auto* downloads =
        qobject_cast<download::DownloadController*>(window_->controller(shell::Mode::Download));
    window_->EzRgnBtn6Click();
    // Cleared before each job starts, so a count of 1 afterwards can only be that job's notice.
    service_.calls.clear();
    deactivate();
    downloads->queue().Append("fetched.mp4", media.base() + "fetched");
    downloads->queue().StartNext();
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, kWait);
    QCOMPARE(service_.calls[0].summary, QString("Download Complete"));
    QCOMPARE(service_.calls[0].body, QString("fetched.mp4"));
    QCOMPARE(service_.calls[0].actions.size(), 4);

    auto* edit = qobject_cast<edit::EditController*>(window_->controller(shell::Mode::Edit));
    window_->EzRgnBtn10Click();
    edit->setOperation(edit::Operation::Merge);
    // Gives the clip in place of a file dialog, which would wait for a user.
    edit->setMergeFileChooser([this] { return clip_; });
    edit->AddFile1Click();
    service_.calls.clear();
    deactivate();
    window_->ImageButton1Click();
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, kWait);
    QCOMPARE(service_.calls[0].summary, QString("Merge Complete"));
    QCOMPARE(service_.calls[0].body, QString("output_merged.avi"));

    QVERIFY(window_->handOff(shell::Mode::Ringtone, clip_));
    window_->findChild<QSlider*>("TrackBar2")->setValue(8);
    window_->findChild<QSlider*>("TrackBar1")->setValue(1);
    service_.calls.clear();
    deactivate();
    window_->ImageButton1Click();
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, kWait);
    QCOMPARE(service_.calls[0].summary, QString("Ringtone Complete"));
    QCOMPARE(service_.calls[0].body, QString("MyNewRingtone.mp3"));
    QCOMPARE(service_.calls[0].actions.size(), 4);
  }

  // A conversion batch that ends behind another window says so.
  void conversionBatchNotifies() {
    auto* convert =
        qobject_cast<convert::ConvertController*>(window_->controller(shell::Mode::Convert));
    window_->EzRgnBtn8Click();
    QVERIFY(convert->batch().AddFile(clip_));
    convert->batch().setFormatIndex(2);  // MP3
    service_.calls.clear();
    deactivate();
    window_->ImageButton1Click();
    QSignalSpy idle(&convert->batch(), &convert::ConvertBatch::idle);
    QVERIFY(idle.wait(kWait));
    // The batch being idle does not mean the notice has arrived: it still has to cross the bus, so
    // the count is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(service_.calls.size(), 1, kWait);
    QCOMPARE(service_.calls[0].summary, QString("Conversion Complete"));
    QCOMPARE(service_.calls[0].body, QString("song.mp3"));
    QCOMPARE(service_.calls[0].actions.size(), 4);
  }
};

int main(int argc, char** argv) {
  rktest::isolateEnvironment();
  // A failure does not end the program here; the empty address makes initTestCase fail, so it
  // appears in the test results.
  const bool bus = startPrivateBus();
  // Qt requires this attribute to be set before the application object is created.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // On Unix the QApplication constructor adopts the user's locale, so the number format is set
  // back after it; before it, the call would be undone and decimals could use a comma.
  std::setlocale(LC_NUMERIC, "C");
  if (!bus) std::fprintf(stderr, "dbus-daemon could not be started\n");
  TestAppNotifications tc;
  return QTest::qExec(&tc, argc, argv);
}
#include "test_app_notifications.moc"
