#pragma once
// A word on the desktop when long work ends: the freedesktop notification service on the
// session bus. Without a bus or a service nothing is shown and nothing fails.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace platform {

class Notifications {
 public:
  virtual ~Notifications() = default;
  // Shows `summary` with `body` (plain text). `path` names what the work left: a file offers
  // "Play" and "Show in Folder", a folder "Show in Folder" only, nothing none.
  virtual void Notify(const QString& summary, const QString& body, const QString& path) = 0;
};

class DBusNotifications : public QObject, public Notifications {
  Q_OBJECT
 public:
  // `desktopEntry`: the program's desktop entry without ".desktop", sent as the hint that lets
  // the server show the program's name and icon.
  explicit DBusNotifications(QString desktopEntry, QObject* parent = nullptr);
  void Notify(const QString& summary, const QString& body, const QString& path) override;

  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kPlayAction = "play";
  static constexpr const char* kFolderAction = "folder";

 Q_SIGNALS:
  // The service answered a Notify (false: no service, or it refused).
  void answered(bool shown);

 private Q_SLOTS:
  void ActionInvoked(uint id, const QString& action);
  void NotificationClosed(uint id, uint reason);

 private:
  struct Pending {
    QString summary, body, path;
  };
  // The server's capabilities are asked once; notices wait for the answer.
  enum class Markup { Unknown, Asking, Read, Shown };
  void askCapabilities();
  void send(const Pending& notice);

  QString desktopEntry_;
  bool listening_ = false;
  Markup markup_ = Markup::Unknown;
  QList<Pending> waiting_;
  QHash<uint, QString> paths_;  // what each shown notification is about
};

}  // namespace platform
