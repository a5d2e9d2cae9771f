#pragma once

#include "app/palettes/Appearance.h"

namespace ql {

// The stored appearance choice, kept in the engine's settings store under
// "Quillmar.Appearance" as the member's name. A missing key, an empty text
// or a text that names no member reads as None; writing stores the name at
// once. Needs a running engine. Thread-safe, as the store is.
class AppearanceSetting {
public:
    static constexpr const char* Key = "Quillmar.Appearance";

    static Appearance Get();
    static void Set(Appearance value);
};

}  // namespace ql
