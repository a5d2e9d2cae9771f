// Built into every suite of the ThreadSanitizer build.
//
// An exception object lives as long as its last reference: an exception_ptr
// or a catch that is handling it. libstdc++ counts those references with
// acquire-release atomics inside libstdc++.so, which is not built with the
// sanitizer, so ThreadSanitizer never sees that count. When a task's failure
// is read on one thread (a handler, or a catch around a co_await that
// rethrew it) and the last reference goes on another thread (the task state
// dropped by the pool that completed it), the free is ordered after the read
// by that count alone, and the sanitizer reports the destructor or free
// inside exception_ptr::_M_release as a race with the read. A real race here
// would need a thread reading an exception it holds no reference to, which is
// a use after free that AddressSanitizer reports.
extern "C" const char* __tsan_default_suppressions() {
    return "race:std::__exception_ptr::exception_ptr::_M_release\n";
}
