/*
 * Stores, finds and clears passwords through libsecret's synchronous calls, which block the caller
 * until the service answers. An entry is addressed by its database and user attributes under the
 * one schema from Schema, so all three operations must pass the same pair. Each call's GError goes
 * through Take, which frees it.
 */
#include "secret/Keyring.h"

#include <libsecret/secret.h>

namespace keyring {

namespace {

// Built on the first call and kept for the life of the program.
const SecretSchema* Schema() {
    static SecretSchema* schema = secret_schema_new(
        "ru.kirven.kavrel.Database", SECRET_SCHEMA_NONE, "database", SECRET_SCHEMA_ATTRIBUTE_STRING,
        "user", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return schema;
}

// The reason of a failed call, and the error freed.
std::string Take(GError* error) {
    if (!error) return {};
    std::string text = error->message ? error->message : "";
    g_error_free(error);
    return text;
}

} // namespace

bool Store(const std::string& database, const std::string& user, const std::string& password,
           std::string& error) {
    GError* failure = nullptr;
    const std::string label = "kavrel: " + user + "@" + database;
    const gboolean stored = secret_password_store_sync(
        Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr, &failure,
        "database", database.c_str(), "user", user.c_str(), nullptr);
    error = Take(failure);
    // A refusal without a GError still gives the caller a text to show.
    if (!stored && error.empty()) error = "the keyring did not take the password";
    return stored;
}

std::optional<std::string> Lookup(const std::string& database, const std::string& user) {
    GError* failure = nullptr;
    gchar* password = secret_password_lookup_sync(Schema(), nullptr, &failure, "database",
                                                  database.c_str(), "user", user.c_str(), nullptr);
    // The text is dropped: a failed lookup and a missing password both end as nullopt.
    Take(failure);
    if (!password) return std::nullopt;
    std::string result = password;
    // The buffer belongs to libsecret, so it is copied first and then released with its own
    // function.
    secret_password_free(password);
    return result;
}

void Remove(const std::string& database, const std::string& user) {
    GError* failure = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &failure, "database", database.c_str(), "user",
                               user.c_str(), nullptr);
    Take(failure);
}

} // namespace keyring
