#pragma once

#include <cstdint>

#include "protocol/Http_generated.h"

namespace ql {

// How the user signs in: the tag of the login union of the wire protocol
// (NONE marks session credentials).
using AnyLoginType = fbs::networking::http::AnyLoginType;

}  // namespace ql
