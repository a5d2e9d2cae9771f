/*
 * Keeps text secrets in the desktop keyring through libsecret's blocking calls. TryCreate is the
 * gate: it hands out a store only after a session bus address is set and a Secret Service has
 * answered. From then on each operation stands alone, finding its item by the shared schema and
 * the "key" attribute. Failures arrive as a GError and leave as an IOException.
 */
#include "platform/SecretServiceCredentialStore.h"

#include <cstdlib>

#include <libsecret/secret.h>

#include "base/Exceptions.h"
#include "core/Log.h"

namespace ql {

namespace {

const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "quillmar.Credential",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Takes ownership of the error: the text is copied before g_error_free, so the pointer must not be
// used afterwards. Null gives "unknown error".
std::string TakeMessage(GError* error) {
    std::string message = error && error->message ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    return message;
}

}  // namespace

std::shared_ptr<SecretServiceCredentialStore> SecretServiceCredentialStore::TryCreate() {
    // Without a session bus GLib would try to launch one; a client must not.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        return nullptr;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service) {
        Log::Info("SecretServiceCredentialStore: no Secret Service (" + TakeMessage(error) + ")");
        return nullptr;
    }
    // Only the probe needed this reference; the store keeps no handle to the service.
    g_object_unref(service);
    return std::shared_ptr<SecretServiceCredentialStore>(new SecretServiceCredentialStore());
}

std::optional<std::string> SecretServiceCredentialStore::Read(const std::string& key) {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error)
        throw base::IOException("Secret Service lookup failed: " + TakeMessage(error));
    // Null without an error means that no item matched, which is why the error is tested first.
    if (!value)
        return std::nullopt;
    // Copied first, because secret_password_free wipes and releases libsecret's buffer.
    std::string result(value);
    secret_password_free(value);
    return result;
}

void SecretServiceCredentialStore::Write(const std::string& key, const std::string& value) {
    GError* error = nullptr;
    const std::string label = "Quillmar " + key;
    if (!secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                    nullptr, &error, "key", key.c_str(), nullptr))
        throw base::IOException("Secret Service store failed: " + TakeMessage(error));
}

void SecretServiceCredentialStore::Delete(const std::string& key) {
    GError* error = nullptr;
    // The return value is also false when nothing matched, so only the error can tell a failure.
    secret_password_clear_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
    if (error)
        throw base::IOException("Secret Service clear failed: " + TakeMessage(error));
}

}  // namespace ql
