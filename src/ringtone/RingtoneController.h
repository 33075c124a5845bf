/*
 * Ties the panel's widgets, the working wave and the preview channel together in one object that
 * serves the window both as a panel and as a set of reset steps. populate creates the widgets and
 * comes before a source is taken, as loading writes to them without checks, while the reset steps
 * also work without widgets. A successful load opens waveIn_, on which the slider handlers, the
 * preview and go() depend. channel_ is made on play and dropped on stop, and the timer handlers
 * that use it check for its absence.
 */
#pragma once
// The Ringtone panel: loading a source as the working wave file, the waveform, the range and
// fade sliders, the preview with its meters and progress bar, and the export on GO.
#include <QImage>
#include <QPointer>
#include <QVector>
#include <functional>
#include <memory>

#include "platform/Timers.h"
#include "ringtone/RingRange.h"
#include "ringtone/TAnalysis.h"
#include "ringtone/TcbDSMixer.h"
#include "ringtone/TcbDSMixerChannel.h"
#include "ringtone/WavReader.h"
#include "ringtone/Waveform.h"
#include "shell/ModeSwitcher.h"
#include "shell/PanelController.h"
#include "shell/Prompts.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;
class QAbstractButton;

namespace ringtone {

class LedMeter;
class WaveformView;

class RingtoneController : public shell::PanelController, public shell::ResetHooks {
  Q_OBJECT
 public:
  explicit RingtoneController(shell::PanelHost& host,
                              platform::TimerFactory timers = platform::QtTimers(),
                              QObject* parent = nullptr);
  ~RingtoneController() override;

  void populate(QWidget* workArea, QWidget* optionsPanel) override;
  void go() override;
  void exitCleanup() override;
  bool takeFile(const QString& path) override;

  // The window's reset steps.
  void StopPreview() override {}
  void StopRingtone() override;
  void ClearWaveform() override;
  void ZeroSliders() override;

  // Where messages and questions go (message boxes by default) and how a source is chosen.
  void setPrompts(shell::Prompts* prompts);
  void setFileChooser(std::function<QString()> chooser);

  // Handlers.
  void SelectFile2Click();
  void TrackBar1Change();
  void TrackBar1MouseUp();
  void TrackBar2MouseUp();
  void btPlayRingClick();
  void btStopRingClick();
  void Timer4Timer();
  void Timer5Timer();
  void Timer6Timer();
  void Timer7Timer();
  void AdvTrackBar1Click();
  void TrackBar1111Change(int position);

  // Drawing.
  void ComputeWaveform();
  void DrawWaveform();
  void DrawWaveformProgress();

  // State read by tests and the window.
  bool RingPlaying() const { return ringPlaying_; }
  int RingProgress() const { return ringProgress_; }
  int RingSeconds() const { return ringSeconds_; }
  double RingStartSecs() const { return ringStartSecs_; }
  double RingLengthSecs() const { return ringLengthSecs_; }
  TcbDSMixerChannel* channel() const { return channel_.get(); }
  TcbDSMixer& mixer() { return mixer_; }
  const QImage& picture() const { return picture_; }
  const WavReader& waveIn() const { return waveIn_; }
  // n is the number in the handler's name, 4 to 7: timer(6) is timers_[2]. Other values are not
  // checked.
  platform::Timer& timer(int n) { return *timers_[size_t(n - 4)]; }

 private:
  void selectSource(const QString& source);
  void loadSource(const QString& source);
  void drawColumns(bool withProgress);
  RingRange range() const;
  void refreshRangeTime();
  void setPreviewButtons(bool play, bool stop);
  void showMessage(const QString& text);

  platform::TimerFactory timerFactory_;
  std::unique_ptr<shell::Prompts> ownPrompts_;
  // Not owned: points to ownPrompts_ or to the object given to setPrompts.
  shell::Prompts* prompts_ = nullptr;
  std::function<QString()> chooser_;

  WavReader waveIn_;  // WaveIn1
  // Empty until a sound is analysed, then one entry for each pixel of picture_'s width.
  QVector<WaveColumn> columns_;
  QImage picture_;
  // Declared before channel_, which is constructed with it, so that the channel is destroyed
  // first.
  TcbDSMixer mixer_;  // cbDSMixer1
  std::unique_ptr<TcbDSMixerChannel> channel_;
  std::unique_ptr<TAnalysis> analysis_;
  std::vector<std::unique_ptr<platform::Timer>> timers_;  // Timer4..Timer7

  double ringStartSecs_ = 0;
  double ringLengthSecs_ = 0;
  // Whole seconds, rounded down when taken from the range; the bar's maximum is three times this.
  int ringSeconds_ = 0;
  bool ringPlaying_ = false;
  // Percent of the range already played, set back to 0 by play and stop.
  int ringProgress_ = 0;

  QPointer<QGroupBox> groupBox_;
  // Raw pointers to widgets that their Qt parents delete; null until populate runs.
  QScrollArea* scrollBox_ = nullptr;
  WaveformView* image_ = nullptr;
  QMenu* popup_ = nullptr;
  QSlider* startSlider_ = nullptr;    // TrackBar1
  QSlider* endSlider_ = nullptr;      // TrackBar2
  QSlider* fadeInSlider_ = nullptr;   // TrackBar4
  QSlider* fadeOutSlider_ = nullptr;  // TrackBar5
  QAbstractButton* playButton_ = nullptr;
  QAbstractButton* stopButton_ = nullptr;
  QSlider* progressBar_ = nullptr;  // AdvTrackBar1
  QLabel* timeLabel_ = nullptr;     // Label13
  LedMeter* leftMeter_ = nullptr;
  LedMeter* rightMeter_ = nullptr;
  QButtonGroup* kinds_ = nullptr;  // RadioGroup2

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ringtone
