#pragma once
// Keeps the screen saver and idle sleep away while the player runs, through the desktop's
// org.freedesktop.ScreenSaver inhibit service when the session has one. Calls are asynchronous.
#include <QObject>

namespace player {

class KeepAwake : public QObject {
  Q_OBJECT
 public:
  explicit KeepAwake(QObject* parent = nullptr);
  ~KeepAwake() override;
  bool inhibited() const { return cookie_ != 0; }

 private:
  quint32 cookie_ = 0;
};

}  // namespace player
