// Replaces the global allocation functions of ql_core_alloc_tests so that a
// test can count what some code allocates. Kept out of ql_core_tests,
// whose other suites keep the sanitizer's own new/delete checks.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace ql::test {
std::atomic<std::int64_t> g_allocations{0};
}

void* operator new(std::size_t size) {
    ql::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
