#include "platform/Keyring.h"

#include <libsecret/secret.h>

namespace platform {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "org.reelkeep.SettingsKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

// Without a session bus there is no keyring; asking would only wait for a time-out.
bool keyringReachable() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

}  // namespace

QString KeyringLookup() {
  if (!keyringReachable()) return {};
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "purpose",
                                             "reelkeep-settings", nullptr);
  if (error) g_error_free(error);
  if (!value) return {};
  QString result = QString::fromUtf8(value);
  secret_password_free(value);
  return result;
}

bool KeyringStore(const QString& value) {
  if (!keyringReachable()) return false;
  GError* error = nullptr;
  const bool ok = secret_password_store_sync(
      schema(), SECRET_COLLECTION_DEFAULT, "Reelkeep settings key", value.toUtf8().constData(),
      nullptr, &error, "purpose", "reelkeep-settings", nullptr);
  if (error) g_error_free(error);
  return ok;
}

}  // namespace platform
