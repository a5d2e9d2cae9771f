#pragma once

#include <atomic>

namespace ql::engine {

// The size of the screen (or window) in pixels, as the platform reports
// it; 0 by 0 until it does. Read and written as one value, from any thread,
// without a running engine.
// A screen size in pixels.
struct ScreenSize {
    int width = 0;
    int height = 0;
};

class Screen {
public:
    using Size = ScreenSize;

    static Size CurrentSize() { return s_size.load(std::memory_order_acquire); }
    static int Width() { return CurrentSize().width; }
    static int Height() { return CurrentSize().height; }
    static void SetSize(int width, int height) { s_size.store(Size{width, height}, std::memory_order_release); }

private:
    static inline std::atomic<Size> s_size{Size{}};
};

}  // namespace ql::engine
