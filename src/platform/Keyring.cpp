#include "platform/Keyring.h"

#include <dlfcn.h>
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

// libsecret (with GIO under it) is loaded on the first keyring call rather than linked: most
// starts never ask the keyring, and its libraries slowed every start.
struct SecretApi {
  decltype(&::secret_password_lookup_sync) lookup = nullptr;
  decltype(&::secret_password_store_sync) store = nullptr;
  decltype(&::secret_password_free) free = nullptr;
  decltype(&::g_cancellable_new) cancellableNew = nullptr;
  decltype(&::g_cancellable_cancel) cancel = nullptr;
  decltype(&::g_object_unref) unref = nullptr;
  decltype(&::g_error_free) errorFree = nullptr;
};

template <typename F>
bool resolve(void* lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(lib, name));
  return *out != nullptr;
}

const SecretApi* secretApi() {
  static const SecretApi* const api = []() -> const SecretApi* {
    void* lib = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static SecretApi a;
    const bool all = resolve(lib, "secret_password_lookup_sync", &a.lookup) &&
                     resolve(lib, "secret_password_store_sync", &a.store) &&
                     resolve(lib, "secret_password_free", &a.free) &&
                     resolve(lib, "g_cancellable_new", &a.cancellableNew) &&
                     resolve(lib, "g_cancellable_cancel", &a.cancel) &&
                     resolve(lib, "g_object_unref", &a.unref) &&
                     resolve(lib, "g_error_free", &a.errorFree);
    return all ? &a : nullptr;
  }();
  return api;
}

// Without a session bus there is no keyring; asking would only wait for a time-out.
bool keyringReachable() {
  return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && secretApi();
}

// A keyring call in a thread of its own, waited for at most kKeyringWait: a locked keyring's
// unlock prompt or a bus that never answers must not hold up the window. A call still running
// then is cancelled and left to end by itself.
struct Call {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool ok = false;
  QString value;
  GCancellable* cancellable = secretApi()->cancellableNew();
  ~Call() { secretApi()->unref(cancellable); }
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
    secretApi()->cancel(call->cancellable);
    return false;
  }
  if (value) *value = call->value;
  return call->ok;
}

}  // namespace

QString KeyringLookup(bool* answered) {
  const auto lookup = [](GCancellable* cancellable, QString* out) {
    GError* error = nullptr;
    gchar* value =
        secretApi()->lookup(schema(), cancellable, &error, "purpose", "reelkeep-settings", nullptr);
    if (error) {
      secretApi()->errorFree(error);
      return false;
    }
    if (value) {
      *out = QString::fromUtf8(value);
      secretApi()->free(value);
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
        const bool ok = secretApi()->store(schema(), SECRET_COLLECTION_DEFAULT,
                                           "Reelkeep settings key", text.constData(), cancellable,
                                           &error, "purpose", "reelkeep-settings", nullptr);
        if (error) secretApi()->errorFree(error);
        return ok;
      },
      nullptr);
}

}  // namespace platform
