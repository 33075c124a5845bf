#pragma once
// The desktop keyring (Secret Service through libsecret), holding the user's settings key.
#include <QString>
#include <chrono>

namespace platform {

// The longest a keyring call may keep the caller waiting.
inline constexpr std::chrono::milliseconds kKeyringWait{1500};

// The stored key text; empty when no keyring answers in time or it holds none. `answered` tells
// the two apart.
QString KeyringLookup(bool* answered = nullptr);
// Stores the key text; false when no keyring answers in time.
bool KeyringStore(const QString& value);

}  // namespace platform
