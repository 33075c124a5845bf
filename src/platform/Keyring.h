#pragma once
// The desktop keyring (Secret Service through libsecret), holding the user's settings key.
#include <QString>

namespace platform {

// The stored key text; empty when no keyring answers or it holds none.
QString KeyringLookup();
// Stores the key text; false when no keyring answers.
bool KeyringStore(const QString& value);

}  // namespace platform
