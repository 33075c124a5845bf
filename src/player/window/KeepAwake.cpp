/*
 * Asks for an inhibit on the session bus at construction, keeps the returned cookie, and gives it
 * back at destruction. The reply comes through the event loop, so cookie_ is 0 until then and
 * stays 0 after an error.
 */
#include "player/window/KeepAwake.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace player {

namespace {
const char* kService = "org.freedesktop.ScreenSaver";
const char* kPath = "/org/freedesktop/ScreenSaver";
}  // namespace

KeepAwake::KeepAwake(QObject* parent) : QObject(parent) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "Inhibit");
  call << QStringLiteral("Reelkeep Player") << QStringLiteral("Playing media");
  // Owned by this object, so no reply can reach cookie_ after destruction.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<quint32> reply = *w;
    if (!reply.isError()) cookie_ = reply.value();
    w->deleteLater();
  });
}

KeepAwake::~KeepAwake() {
  if (!cookie_) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, "UnInhibit");
  call << cookie_;
  // NoBlock sends without waiting for an answer, so shutdown is not held up.
  QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

}  // namespace player
