#pragma once

#include <string>

namespace ql {

// Signal payload: one of the settings kept in step with platform storage
// changed. Value may be the session token: code that logs this payload
// writes ToString, which never shows a value under a credential key.
struct SynchronizedSettingValueChanged {
    std::string Key;
    std::string Value;

    // "Key=Value", with the value masked when Key names a credential.
    std::string ToString() const {
        const bool secret = Key.find("SessionToken") != std::string::npos;
        return Key + "=" + (secret ? std::string(Value.empty() ? "" : "***") : Value);
    }
};

}  // namespace ql
