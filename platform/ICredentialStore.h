#pragma once

#include <optional>
#include <string>

namespace ql {

// A store of secrets kept out of the plain settings file: session tokens and
// the like, one text value per key. Implementations never log values.
//
// Threading: implementations are thread-safe; each call is synchronous.
class ICredentialStore {
public:
    virtual ~ICredentialStore() = default;

    // The value under the key, or nullopt when none is stored.
    virtual std::optional<std::string> Read(const std::string& key) = 0;
    // Stores the value, replacing any earlier one. Throws IOException when
    // the value could not be kept.
    virtual void Write(const std::string& key, const std::string& value) = 0;
    // Removes the value; removing an absent key does nothing.
    virtual void Delete(const std::string& key) = 0;
};

}  // namespace ql
