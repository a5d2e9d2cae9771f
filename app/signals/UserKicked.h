#pragma once

namespace ql {

// Signal payload: the local user was kicked out.
struct UserKicked {};

}  // namespace ql
