// Stands in for the player in the single-instance tests. A first instance prints "first" and
// then logs every forwarded record and parameter to $RK_INSTANCE_LOG, and which file it would
// load (the last accepted parameter); a later start prints "second" and ends.
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "player/playlist/PlaylistText.h"
#include "player/startup/SingleInstance.h"

namespace {

void logLine(const QString& line) {
  QFile f(qEnvironmentVariable("RK_INSTANCE_LOG"));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  f.write(line.toUtf8() + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  startup::SingleInstance instance(startup::kInstanceName,
                                   qEnvironmentVariable("RK_INSTANCE_FOLDER"));
  try {
    if (instance.AlreadyRunning(startup::kPlayerWindowClass, true, app.arguments().mid(1))) {
      std::puts("second");
      return 0;
    }
  } catch (const startup::SharedMemError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  const QStringList extensions = {".avi", ".mp3",  ".wav", ".flv", ".mp4", ".mpeg",
                                  ".mpg", ".wmv",  ".wma", ".3gp", ".vob", ".mov",
                                  ".mkv", ".rmvb", ".aac", ".rm",  ".m4a"};
  QString edit2;
  QObject::connect(
      &instance, &startup::SingleInstance::copyDataReceived,
      [&](quint32 dataWord, const QString& text) {
        logLine(
            QString("record %1 %2").arg(dataWord).arg(QString::fromLatin1(text.toUtf8().toHex())));
        logLine("load " + edit2);
      });
  instance.SetOnParameter(startup::kPlayerWindowClass, [&](const QString& p) {
    logLine("param " + p);
    // HandleParameter: only accepted files replace the one to load.
    if (playlist::HasSupportedExtension(p, extensions)) edit2 = p;
  });
  std::puts("first");
  std::fflush(stdout);
  return app.exec();
}
