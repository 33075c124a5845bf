#pragma once
// Test entry points: every test runs with HOME, the XDG folders and TMPDIR redirected into a
// private temporary folder and without the session bus, so no test touches a real user's files
// or keyring.
#include <QString>
#include <QtTest>

namespace rktest {

// Creates the private folder tree and points the environment at it. Call before the
// application object exists. Returns the folder that stands in for HOME.
QString isolateEnvironment();

// The folder returned by isolateEnvironment().
QString homeDir();

// A path to an executable fake tool written from `script` (a /bin/sh script) into a folder of
// the private tree.
QString writeScript(const QString& name, const QByteArray& script);
// Writes `content` to `path` as a program only its owner may run; false when it cannot.
bool writeProgram(const QString& path, const QByteArray& content);

// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);

}  // namespace rktest

#define RK_TEST_MAIN(TestClass)           \
  int main(int argc, char** argv) {       \
    rktest::isolateEnvironment();         \
    QCoreApplication app(argc, argv);     \
    TestClass tc;                         \
    return QTest::qExec(&tc, argc, argv); \
  }

// For tests that need widgets; include <QApplication> before using it.
#define RK_TEST_GUI_MAIN(TestClass)       \
  int main(int argc, char** argv) {       \
    rktest::isolateEnvironment();         \
    QApplication app(argc, argv);         \
    TestClass tc;                         \
    return QTest::qExec(&tc, argc, argv); \
  }

// For tests that show video the way the programs do: shared OpenGL contexts before the
// application object and the "C" numeric locale after it, which libmpv needs. Include
// <QApplication> and <clocale> before using it.
#define RK_TEST_VIDEO_MAIN(TestClass)                           \
  int main(int argc, char** argv) {                             \
    rktest::isolateEnvironment();                               \
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); \
    QApplication app(argc, argv);                               \
    std::setlocale(LC_NUMERIC, "C");                            \
    TestClass tc;                                               \
    return QTest::qExec(&tc, argc, argv);                       \
  }
