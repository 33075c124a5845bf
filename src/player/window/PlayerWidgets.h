#pragma once
// The player's own controls, drawn by us: picture buttons, the caption strip, the red progress
// bar with its click layer, and the volume bar.
#include <QAbstractButton>
#include <QIcon>
#include <QWidget>

namespace player {

// The player's window icon: a white play sign on a red rounded square.
QIcon PlayerIcon();

// A flat button showing a drawn picture; hand cursor; its hint is the tooltip and accessible name.
class PictureButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Picture {
    Previous,
    Play,
    Pause,
    Stop,
    Next,
    SoundOn,
    Muted,
    Playlist,
    FullScreen,
    Close,
    Enlarge,
    Minimize
  };
  PictureButton(Picture picture, const QString& hint, QWidget* parent);
  Picture picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Picture picture_;
  bool hover_ = false;
};

// The black caption strip: icon, bold white title, Close / enlarge / Minimize on the right.
// Dragging it moves the window.
class CaptionPanel : public QWidget {
  Q_OBJECT
 public:
  explicit CaptionPanel(QWidget* parent);
  void setTitle(const QString& title);
  QString title() const { return title_; }
  PictureButton* closeButton() const { return close_; }
  PictureButton* enlargeButton() const { return enlarge_; }
  PictureButton* minimizeButton() const { return minimize_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString title_;
  PictureButton* close_;
  PictureButton* enlarge_;
  PictureButton* minimize_;
};

// A rounded red bar on black, position 0..maximum.
class ProgressBar : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressBar(QWidget* parent);
  qint64 maximum() const { return maximum_; }
  qint64 position() const { return position_; }
  void setMaximum(qint64 maximum);
  void setPosition(qint64 position);  // kept within 0..maximum

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qint64 maximum_ = 100;
  qint64 position_ = 0;
};

// A transparent layer over the progress bar that reports where a mouse button was released.
class ClickPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ClickPanel(QWidget* parent);
 signals:
  void released(Qt::MouseButton button, int x);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The volume bar: 0..10000; a left-button release puts it where the pointer is.
class VolumeBar : public QWidget {
  Q_OBJECT
 public:
  explicit VolumeBar(QWidget* parent);
  int position() const { return position_; }
  void setPosition(int position);  // kept within 0..10000; emits changed when it moves

 signals:
  void changed(int position);
  void released(Qt::MouseButton button, int x);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int position_ = 0;
};

}  // namespace player
