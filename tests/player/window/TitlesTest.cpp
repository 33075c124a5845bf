// The player's window titles as the X server holds them: exactly the player's own texts, with
// nothing added by the toolkit.
#include <xcb/xcb.h>

#include <QApplication>
#include <QtTest>
#include <clocale>

#include "media/MediaView.h"
#include "player/playlist/TfrmPlaylist.h"
#include "player/window/PlayerProgram.h"
#include "player/window/TfrmPlova.h"
#include "player/window/TfrmZoom.h"
#include "support/NullMedia.h"
#include "support/RkTest.h"
#include "support/TestClips.h"

namespace {
// Passing 0 for only_if_exists makes the server create a name it lacks, so XCB_ATOM_NONE comes
// back only when the request itself fails. Asking for the reply at once makes this a blocking
// round trip.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  // The reply is allocated by xcb and belongs to the caller; free accepts the null of a failed
  // request.
  free(r);
  return a;
}

// _NET_WM_NAME of the window, the title a desktop shows.
QString xTitle(QWidget* w) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // This text equals no expected title, so a run on another platform fails with a readable reason.
  if (!x11) return QStringLiteral("<not on X>");
  xcb_connection_t* c = x11->connection();
  // The length counts 32-bit units, so up to 16384 bytes of title are read. A property of another
  // type than UTF8_STRING comes back without a value and reads as an empty title.
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c,
      xcb_get_property(c, 0, xcb_window_t(w->winId()), atom(c, "_NET_WM_NAME"),
                       atom(c, "UTF8_STRING"), 0, 4096),
      nullptr);
  QString title;
  if (r)
    title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)),
                              xcb_get_property_value_length(r));
  free(r);
  return title;
}
}  // namespace

class TitlesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    rktest::UseNullMedia();
    player::SetUpApplication();
  }

  void titlesReadAsSet_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::newRow("idle player")
        << "main"
        << "Reelkeep Player - use Playlist button or drag-drop file from Explorer at player window";
    QTest::newRow("playing") << "playing"
                             << "Reelkeep Player - clip.final";
    QTest::newRow("playlist") << "playlist"
                              << "Playlist - use right click & drag - drop from Explorer to make "
                                 "list";
    QTest::newRow("pan and scan") << "zoom"
                                  << "Pan and scan";
  }
  void titlesReadAsSet() {
    QFETCH(QString, window);
    QFETCH(QString, title);
    const QString folder = QDir::tempPath() + "/titles/";
    QDir().mkpath(folder);
    // Each row builds its own program, so a title set by one row cannot carry over into the next.
    player::PlayerProgram program({}, folder);
    QWidget* w = &program.window();
    if (window == "playlist") w = &program.playlistWindow();
    if (window == "zoom") w = program.window().zoomWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (window == "playing") {
      const QString clip = rktest::makeClip(QDir::tempPath() + "/clips", "clip.final.mp4", 1);
      QVERIFY(!clip.isEmpty());
      program.window().OpenAndPlay(clip, false);
    }
    // The title reaches the server asynchronously, so it is read again until it matches or the
    // wait runs out.
    QTRY_COMPARE(xTitle(w), title);
  }
};

RK_TEST_VIDEO_MAIN(TitlesTest)
#include "TitlesTest.moc"
