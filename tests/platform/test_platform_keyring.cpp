// The keyring never holds the program up: a session bus that does not answer counts as no keyring.
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "platform/Keyring.h"
#include "platform/SecretStore.h"
#include "support/RkTest.h"

class TestKeyring : public QObject {
  Q_OBJECT

 private slots:
  void noSessionBusMeansNoKeyring() {
    QVERIFY(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    bool answered = true;
    QCOMPARE(platform::KeyringLookup(&answered), QString());
    QVERIFY(!answered);
    QVERIFY(!platform::KeyringStore("x"));
  }

  void silentBusIsGivenUpOn() {
    // A bus that takes the connection and never says a word (a hung session, a locked keyring
    // whose prompt nobody answers): the calls return instead of waiting for it.
    QTemporaryDir dir;
    QLocalServer bus;
    QVERIFY(bus.listen(dir.path() + "/bus"));
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + bus.fullServerName()));
    bool answered = true;
    QCOMPARE(platform::KeyringLookup(&answered), QString());
    QVERIFY(!answered);
    QVERIFY(!platform::KeyringStore("x"));

    // The password then goes under the key file's protection and reads back.
    const QString sealed = platform::ProtectSecret("secret");
    QVERIFY(sealed.startsWith(platform::kProtectedPrefix));
    bool opened = false;
    QCOMPARE(platform::UnprotectSecret(sealed, &opened), QString("secret"));
    QVERIFY(opened);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
};

RK_TEST_MAIN(TestKeyring)
#include "test_platform_keyring.moc"
