#pragma once
// Passwords kept in the desktop's keyring (the Secret Service), by database and user name. Nothing
// is ever written anywhere else: without a keyring service a password is simply not kept.
#include <optional>
#include <string>

namespace keyring {

// Stores the password; false when no keyring took it, with the keyring's reason in `error`.
bool Store(const std::string& database, const std::string& user, const std::string& password,
           std::string& error);
// The stored password; none when there is none or no keyring answers.
std::optional<std::string> Lookup(const std::string& database, const std::string& user);
// Forgets a stored password (a changed one is not offered again); quiet when there is none.
void Remove(const std::string& database, const std::string& user);

} // namespace keyring
