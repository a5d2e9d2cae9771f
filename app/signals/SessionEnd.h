#pragma once

#include <exception>

namespace ql {

// Signal payload: a server session ended. Background when the connection
// was lost while the app was in the background; Exception the failure that
// ended it (a LogoutException for a logout), none otherwise;
// IsFailedAutoRestore when the server started a new session instead of
// restoring a lost one.
struct SessionEnd {
    bool Background = false;
    std::exception_ptr Exception;
    bool IsFailedAutoRestore = false;

    // The session ended with a LogoutException or a type derived from it.
    bool Logout() const;
};

}  // namespace ql
