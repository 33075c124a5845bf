#include "platform/Notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QVariantMap>

#include "platform/Desktop.h"

namespace platform {

DBusNotifications::DBusNotifications(QObject* parent) : QObject(parent) {}

void DBusNotifications::Notify(const QString& summary, const QString& body, const QString& path) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  if (!listening_) {
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kService), QStringLiteral("ActionInvoked"), this,
                SLOT(ActionInvoked(uint, QString)));
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                QString::fromLatin1(kService), QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(uint, uint)));
    listening_ = true;
  }
  const QFileInfo target(path);
  QStringList actions;
  if (!path.isEmpty() && target.isFile())
    actions << QString::fromLatin1(kPlayAction) << QStringLiteral("Play");
  if (!path.isEmpty() && target.exists())
    actions << QString::fromLatin1(kFolderAction) << QStringLiteral("Show in Folder");

  QDBusMessage call =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                     QString::fromLatin1(kService), QStringLiteral("Notify"));
  // Servers may read the body as markup: file names are escaped.
  call << QStringLiteral("Reelkeep") << uint(0) << QStringLiteral("reelkeep") << summary
       << body.toHtmlEscaped() << actions << QVariantMap() << int(-1);
  // Never waited for: a missing or slow service must not hold the window.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, watcher, path, hasActions = !actions.isEmpty()] {
            const QDBusPendingReply<uint> reply = *watcher;
            if (!reply.isError() && hasActions) paths_.insert(reply.value(), path);
            watcher->deleteLater();
            Q_EMIT answered(!reply.isError());
          });
}

void DBusNotifications::ActionInvoked(uint id, const QString& action) {
  const QString path = paths_.value(id);
  if (path.isEmpty()) return;
  const QFileInfo target(path);
  if (action == QLatin1String(kPlayAction) && target.isFile()) PlayInPlayer(path);
  if (action == QLatin1String(kFolderAction))
    OpenFolder(target.isDir() ? target.absoluteFilePath() : target.absolutePath());
}

void DBusNotifications::NotificationClosed(uint id, uint) { paths_.remove(id); }

}  // namespace platform
