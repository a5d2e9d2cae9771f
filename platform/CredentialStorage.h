#pragma once

#include <chrono>
#include <memory>

#include "platform/ICredentialStore.h"

namespace ql {

// The platform's protected credential storage of this process. The first
// use asks the desktop's Secret Service, off the calling thread and for at
// most KeyringTimeLimit; every later keyring call has the same limit. When
// the keyring is absent, does not answer in time or fails, the user's
// credential file ("credentials.json" in the engine's persistent data
// folder, readable only by the user) serves instead, with one warning, so no
// sign-in or request fails because of the keyring. Reads look in the
// keyring first and then in the file, so a token the file took while the
// keyring was away is still found. Tests install their own store.
//
// Threading: Current and SetCurrent may be called from any thread.
class CredentialStorage {
public:
    static constexpr std::chrono::milliseconds KeyringTimeLimit{2000};

    static std::shared_ptr<ICredentialStore> Current();
    // The store Current makes: `keyring` (may be null) while it answers in
    // time, `file` from its first failure on.
    static std::shared_ptr<ICredentialStore> KeyringOrFile(std::shared_ptr<ICredentialStore> keyring,
                                                           std::shared_ptr<ICredentialStore> file);
    // Replaces the store; null goes back to picking one at the next use.
    static void SetCurrent(std::shared_ptr<ICredentialStore> store);
};

}  // namespace ql
