#pragma once
// One player per user. The first instance holds a lock file and listens on a per-user local
// socket named after the instance name; a later start connects, hands over its command line as a
// copy-data record and waits until the first instance has handled it, then ends.
//
// Wiring (rkplayer main, after QApplication exists, before any window):
//   startup::SingleInstance instance;   // must live until the process ends
//   if (instance.AlreadyRunning(startup::kPlayerWindowClass, true, app.arguments().mid(1)))
//     return 0;
//   ... create the main window, then:
//   instance.SetOnParameter(startup::kPlayerWindowClass,
//                           [&](const QString& p) { window.HandleParameter(p); });
// Until SetOnParameter is called a second start is told "no window yet" and retries.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace startup {

inline constexpr const char* kInstanceName = "{DE824692-F7B5-4CA2-886A-AE4BF3373F7B}";
inline constexpr const char* kPlayerWindowClass = "TfrmPlova";

// The copy-data record: data word = number of parameters; byte count = text length + 1; data =
// the text (UTF-8) and a NUL. Text: the parameter itself when there is exactly one, otherwise
// each parameter followed by CR LF.
struct CopyDataRecord {
  quint32 dataWord = 0;
  QByteArray data;  // includes the final NUL; byte count = data.size()

  static CopyDataRecord FromParameters(const QStringList& params);
  QString text() const;  // data up to the NUL
  // WMCopyData: data word 1 -> the whole text once; otherwise one parameter per line (CR LF,
  // CR or LF).
  QStringList Parameters() const;

  // Wire form: data word, byte count (both 32-bit little-endian), data.
  QByteArray Encode() const;
  // Decodes from the front of `bytes`; false while incomplete. `used` = bytes taken.
  static bool Decode(const QByteArray& bytes, CopyDataRecord* record, int* used);
};

// Thrown when the instance object can neither be created nor opened:
// "Error creating shared memory <name> (<errno>)".
class SharedMemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The per-user instance object: lock file plus local server. A lock left by a crashed first
// instance is stale and taken over.
class TSharedMem {
 public:
  // `folder`: where the lock file and socket live (per user; XDG_RUNTIME_DIR by default).
  TSharedMem(const QString& name, int size, const QString& folder = {});
  ~TSharedMem();

  const QString& Name() const { return name_; }
  int Size() const { return size_; }
  // True when this process created the object (no other instance ran).
  bool Created() const { return created_; }
  QString SocketPath() const;
  QString LockPath() const;

 private:
  QString name_;
  int size_;
  QString folder_;
  bool created_ = false;
  std::unique_ptr<QLockFile> lock_;
};

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  using ParameterHandler = std::function<void(const QString&)>;
  using Wait = std::function<void(int ms)>;

  explicit SingleInstance(QString name = kInstanceName, QString folder = {},
                          QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when another instance runs. A first instance starts listening and returns false. A
  // second one with sendParameters, a window class and at least one parameter forwards them
  // (up to 11 attempts, 1000 ms apart) before returning true. A first instance that takes the
  // parameters but does not answer within the answer time (it hangs) is passed over: false is
  // returned without listening, so this process starts on its own and plays its files.
  // Throws SharedMemError.
  bool AlreadyRunning(const QString& windowClass, bool sendParameters,
                      const QStringList& parameters);

  // First instance: the window of class `windowClass` is ready; forwarded parameters go to
  // `handler` (OnParameter), one call per parameter, in order.
  void SetOnParameter(const QString& windowClass, ParameterHandler handler);

  // Tests: replaces the 1000 ms sleep between forwarding attempts.
  void SetWait(Wait wait) { wait_ = std::move(wait); }
  // How long a second start waits for the first instance's answer.
  void SetAnswerTimeout(int ms) { answerMs_ = ms; }

  static constexpr int kAttempts = 11;
  static constexpr int kRetryMs = 1000;
  static constexpr int kAnswerMs = 5000;

 signals:
  // First instance: a record arrived and was handed to the handler.
  void copyDataReceived(quint32 dataWord, const QString& text);

 private:
  enum class Forwarded { Handled, GaveUp, NoAnswer };
  Forwarded forward(const QString& windowClass, const QStringList& parameters);
  void onNewConnection();
  void onReadyRead(QLocalSocket* socket);

  QString name_;
  QString folder_;
  std::unique_ptr<TSharedMem> shared_;
  QLocalServer* server_ = nullptr;
  QString windowClass_;
  ParameterHandler handler_;
  Wait wait_;
  int answerMs_ = kAnswerMs;
};

}  // namespace startup
