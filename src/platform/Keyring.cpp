#include "platform/Keyring.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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

// A keyring call in a thread of its own, waited for at most kKeyringWait: a locked keyring's
// unlock prompt or a bus that never answers must not hold up the window. A call still running
// then is cancelled and left to end by itself.
struct Call {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool ok = false;
  QString value;
  GCancellable* cancellable = g_cancellable_new();
  ~Call() { g_object_unref(cancellable); }
};

template <typename Work>
bool bounded(Work work, QString* value) {
  auto call = std::make_shared<Call>();
  std::thread([call, work] {
    QString v;
    const bool ok = work(call->cancellable, &v);
    std::lock_guard lock(call->mutex);
    call->ok = ok;
    call->value = v;
    call->done = true;
    call->ended.notify_all();
  }).detach();
  std::unique_lock lock(call->mutex);
  if (!call->ended.wait_for(lock, kKeyringWait, [&] { return call->done; })) {
    g_cancellable_cancel(call->cancellable);
    return false;
  }
  if (value) *value = call->value;
  return call->ok;
}

}  // namespace

QString KeyringLookup(bool* answered) {
  const auto lookup = [](GCancellable* cancellable, QString* out) {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), cancellable, &error, "purpose",
                                               "reelkeep-settings", nullptr);
    if (error) {
      g_error_free(error);
      return false;
    }
    if (value) {
      *out = QString::fromUtf8(value);
      secret_password_free(value);
    }
    return true;
  };
  QString result;
  const bool ok = keyringReachable() && bounded(lookup, &result);
  if (answered) *answered = ok;
  return ok ? result : QString();
}

bool KeyringStore(const QString& value) {
  if (!keyringReachable()) return false;
  const QByteArray text = value.toUtf8();
  return bounded(
      [text](GCancellable* cancellable, QString*) {
        GError* error = nullptr;
        const bool ok = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, "Reelkeep settings key", text.constData(),
            cancellable, &error, "purpose", "reelkeep-settings", nullptr);
        if (error) g_error_free(error);
        return ok;
      },
      nullptr);
}

}  // namespace platform
