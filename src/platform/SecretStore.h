#pragma once
// Per-user protection of stored secrets (the account password in reelkeep.ini).
// The key lives in the desktop keyring when one answers, else in a key file only the user can read.
#include <QString>

namespace platform {

// Prefix that marks a protected value in a settings file; anything else is clear text.
inline constexpr const char* kProtectedPrefix = "rkp1:";

// Protected text for `clear`: the prefix followed by base64 of nonce and ciphertext.
QString ProtectSecret(const QString& clear);

// The clear text of a protected value; a value without the prefix is returned unchanged (older
// files stored it in clear); a protected value that cannot be opened (no key: keyring locked or
// absent; another user's key; damaged) reads as empty and sets `opened` false.
QString UnprotectSecret(const QString& stored, bool* opened = nullptr);

}  // namespace platform
