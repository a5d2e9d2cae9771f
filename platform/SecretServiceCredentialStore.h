#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ICredentialStore.h"

namespace ql {

// Credentials in the desktop's Secret Service (the user's keyring) through
// libsecret, one item per key under the schema "quillmar.Credential" with
// the key as its attribute.
//
// Threading: thread-safe; every call is a blocking D-Bus round trip, so it
// is meant for the few reads and writes of a sign-in.
class SecretServiceCredentialStore final : public ICredentialStore {
public:
    // A store when a Secret Service answers on the session bus, else null.
    // Never starts a bus of its own.
    static std::shared_ptr<SecretServiceCredentialStore> TryCreate();

    std::optional<std::string> Read(const std::string& key) override;
    void Write(const std::string& key, const std::string& value) override;
    void Delete(const std::string& key) override;

private:
    SecretServiceCredentialStore() = default;
};

}  // namespace ql
