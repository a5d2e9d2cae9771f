#pragma once

#include <memory>

#include "platform/ICredentialStore.h"

namespace ql {

// The platform's protected credential storage of this process. The first
// use picks the Secret Service when one answers and otherwise a
// FileCredentialStore at "credentials.json" in the engine's persistent data
// folder. Tests install their own store.
//
// Threading: Current and SetCurrent may be called from any thread.
class CredentialStorage {
public:
    static std::shared_ptr<ICredentialStore> Current();
    // Replaces the store; null goes back to picking one at the next use.
    static void SetCurrent(std::shared_ptr<ICredentialStore> store);
};

}  // namespace ql
