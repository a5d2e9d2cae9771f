/*
 * Defines the fixed capability sets and picks one at compile time by predefined macros.
 */
#include "app/utils/Platform.h"

namespace ql {

// The flags are, in order, software keyboards, push notifications and promo codes.
const Platform Platform::iOS{true, true, false};
const Platform Platform::Android{true, true, true};
const Platform Platform::MacOS{false, false, true};
const Platform Platform::Windows{false, false, true};
const Platform Platform::Linux{false, false, true};

const Platform& Platform::Current() {
#if defined(__ANDROID__)
    return Android;
#elif defined(__APPLE__)
    return MacOS;
#elif defined(_WIN32)
    return Windows;
#else
    return Linux;
#endif
}

}  // namespace ql
