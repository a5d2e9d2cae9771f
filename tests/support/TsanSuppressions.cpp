// Linked into suites that run under ThreadSanitizer.
//
// libstdc++ is not instrumented, so the sanitizer does not see the atomic
// reference count of a std::exception_ptr: when a failure travels from a
// pool thread to the test's thread and the pool thread drops the last
// reference, destroying the exception looks like a race with the test's
// earlier read of it.
extern "C" const char* __tsan_default_suppressions() {
    return "race:std::__exception_ptr::exception_ptr::_M_release\n";
}
