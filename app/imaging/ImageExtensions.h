#pragma once

#include <atomic>

namespace ql {

// The image loader's switches. DisableImageLoading stops every image load;
// the settings set it at load and whenever the developer switch changes.
// Readable from any thread.
class ImageExtensions {
public:
    static bool DisableImageLoading() { return _disableImageLoading.load(std::memory_order_relaxed); }
    static void SetDisableImageLoading(bool value) {
        _disableImageLoading.store(value, std::memory_order_relaxed);
    }

private:
    static inline std::atomic<bool> _disableImageLoading{false};
};

}  // namespace ql
