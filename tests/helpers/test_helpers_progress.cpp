// The update's progress dialog: titled with the program's caption, showing the step, and its
// Cancel button stopping the download with nothing installed.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "ReleaseFixture.h"
#include "helpers/HelperLookup.h"
#include "helpers/UpdateProgress.h"
#include "shell/MessageBoxes.h"
#include "support/RkTest.h"

class TestHelpersProgress : public QObject {
  Q_OBJECT
 private slots:
  void cancelStopsTheDownload();
};

void TestHelpersProgress::cancelStopsTheDownload() {
  constexpr const char* archive = "deno-x86_64-unknown-linux-gnu.zip";
  // The runtime project's own host, over HTTPS.
  rktest::ReleaseServer server(true);
  rktest::HttpResponse slow{200, QByteArray(3000, 'z')};
  slow.announcedLength = 900000;
  slow.stall = true;
  server.runtime.files[archive] = slow;

  helpers::UpdateSetup setup;
  setup.Folder = helpers::HelpersFolder();
  setup.RuntimeRelease = QUrl(server.runtimeBase());
  setup.RuntimeFromProject = true;
  setup.UpdateExtractor = false;
  setup.InstallRuntime = true;
  setup.RuntimeArchive = archive;

  QWidget window;
  window.resize(600, 400);
  window.show();
  QString title;
  QString label;
  QImage picture;
  // Once the download runs: look at the dialog, then press its Cancel button.
  QTimer poll;
  connect(&poll, &QTimer::timeout, &poll, [&] {
    auto* dialog = window.findChild<QProgressDialog*>();
    if (!dialog || !dialog->isVisible() || dialog->value() <= 0) return;
    poll.stop();
    title = dialog->windowTitle();
    label = dialog->findChild<QLabel*>()->text();
    picture = dialog->grab().toImage();
    dialog->findChild<QPushButton*>()->click();
  });
  poll.start(10);
  const helpers::UpdateOutcome outcome = helpers::RunUpdateWithProgress(&window, setup);
  server.http().dropStalled();

  QCOMPARE(title, QString(shell::kProgramCaption));
  QCOMPARE(label, QString("Downloading %1...").arg(archive));
  QVERIFY(!picture.isNull());
  QVERIFY(outcome.Cancelled);
  QVERIFY(!outcome.Ok);
  QVERIFY(!QFile::exists(helpers::OwnRuntimePath()));
  QCOMPARE(QDir(helpers::HelpersFolder())
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList());
}

RK_TEST_GUI_MAIN(TestHelpersProgress)
#include "test_helpers_progress.moc"
