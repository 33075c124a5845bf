/*
 * Sends desktop notices over the session bus and acts on the buttons pressed in them. Notices are
 * queued until the server has said whether it reads bodies as markup, then sent in order of
 * arrival. The id in each reply ties later button presses to a path through paths_. Both method
 * calls are asynchronous, so their results need a running event loop.
 */
#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>
#include <utility>

#include "platform/Desktop.h"

namespace platform {

DBusNotifications::DBusNotifications(QString desktopEntry, QObject* parent)
    : QObject(parent), desktopEntry_(std::move(desktopEntry)) {}

void DBusNotifications::Notify(const QString& summary, const QString& body, const QString& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Subscribed before the first notice goes out, so that a press on its buttons has a slot to
  // reach.
  if (!listening_) {
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kService), QStringLiteral("ActionInvoked"), this,
                SLOT(ActionInvoked(uint, QString)));
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kService), QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(uint, uint)));
    listening_ = true;
  }
  if (markup_ == Markup::Read || markup_ == Markup::Shown) return send({summary, body, path});
  waiting_.append({summary, body, path});
  // While an answer is awaited, further notices only join the queue and share that one reply.
  if (markup_ == Markup::Unknown) askCapabilities();
}

void DBusNotifications::askCapabilities() {
  // Set before the call is made, so a notice arriving meanwhile does not start a second query.
  markup_ = Markup::Asking;
  const QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kService),
      QStringLiteral("GetCapabilities"));
  // Never waited for: a missing or slow service must not hold the window.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
    const QDBusPendingReply<QStringList> reply = *watcher;
    watcher->deleteLater();
    // Without an answer (no service yet) the next notice asks again; meanwhile bodies are
    // escaped, which a server that reads markup needs.
    if (reply.isError())
      markup_ = Markup::Unknown;
    else
      markup_ =
          reply.value().contains(QStringLiteral("body-markup")) ? Markup::Read : Markup::Shown;
    // The queue is emptied before sending, so no notice can go out twice. This also runs after an
    // error, so notices are not held for a server that did not answer.
    const QList<Pending> waiting = std::exchange(waiting_, {});
    for (const Pending& notice : waiting) send(notice);
  });
}

void DBusNotifications::send(const Pending& notice) {
  // The path is examined now, not when Notify was called. Actions are pairs of key and label: a
  // file gives four entries, a folder two, a vanished path none.
  const QFileInfo target(notice.path);
  QStringList actions;
  if (!notice.path.isEmpty() && target.isFile())
    actions << QString::fromLatin1(kPlayAction) << QStringLiteral("Play");
  if (!notice.path.isEmpty() && target.exists())
    actions << QString::fromLatin1(kFolderAction) << QStringLiteral("Show in Folder");

  QVariantMap hints;
  if (!desktopEntry_.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), desktopEntry_);
  // A server that reads the body as markup would take a file name's "<" or "&" for markup; one
  // that does not would show the escapes.
  const QString body = markup_ == Markup::Shown ? notice.body : notice.body.toHtmlEscaped();
  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kService), QStringLiteral("Notify"));
  // The 0 replaces no earlier notice, and the -1 leaves the display time to the server.
  call << QStringLiteral("Reelkeep") << uint(0) << QStringLiteral("reelkeep") << notice.summary
       << body << actions << hints << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, watcher, path = notice.path, hasActions = !actions.isEmpty()] {
            const QDBusPendingReply<uint> reply = *watcher;
            // The id exists only once the server has replied. A notice without buttons is not
            // recorded, as no press will look it up.
            if (!reply.isError() && hasActions) paths_.insert(reply.value(), path);
            watcher->deleteLater();
            Q_EMIT answered(!reply.isError());
          });
}

// Ids not in paths_ give an empty path and are ignored. The file is tested again because it may
// have gone since: Play then does nothing, while the folder button still opens the parent, "/v"
// for "/v/a.mp4".
void DBusNotifications::ActionInvoked(uint id, const QString& action) {
  const QString path = paths_.value(id);
  if (path.isEmpty()) return;
  const QFileInfo target(path);
  if (action == QLatin1String(kPlayAction) && target.isFile()) PlayInPlayer(path);
  if (action == QLatin1String(kFolderAction))
    OpenFolder(target.isDir() ? target.absoluteFilePath() : target.absolutePath());
}

// Dropping the entry keeps paths_ from growing; an id that was not recorded is harmless here.
void DBusNotifications::NotificationClosed(uint id, uint) { paths_.remove(id); }

}  // namespace platform
