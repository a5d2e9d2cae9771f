#pragma once

namespace ql {

// Signal payload: the main user interface became ready, or stopped being ready.
struct UserInterfaceReady {
    bool IsReady = false;
};

}  // namespace ql
