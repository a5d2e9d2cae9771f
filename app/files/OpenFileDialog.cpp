/*
 * Resolves a starting path for the file pickers, then ends each picker call with an exception,
 * since there is no native dialog to show.
 */
#include "app/files/OpenFileDialog.h"

#include <filesystem>
#include <system_error>

#include "base/Exceptions.h"

namespace ql {

namespace {

[[noreturn]] void NoNativePicker() {
    throw base::NotImplementedException("native file pickers are not available on this platform");
}

}  // namespace

std::string OpenFileDialog::VerifyPath(const std::optional<std::string>& path) {
    std::error_code error;
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing, and so falls back to the current directory, as null and empty paths do.
    if (path && !path->empty() && std::filesystem::exists(*path, error))
        return *path;
    return std::filesystem::current_path().string();
}

std::string OpenFileDialog::OpenFolder(const std::optional<std::string>& path, const std::string&) {
    (void)VerifyPath(path);
    // Being noreturn, this call lets the function end without a return value.
    NoNativePicker();
}

std::string OpenFileDialog::OpenFile(const std::vector<std::string>&, const std::optional<std::string>& path,
                                     const std::string&) {
    (void)VerifyPath(path);
    NoNativePicker();
}

std::vector<std::string> OpenFileDialog::OpenFiles(const std::vector<std::string>&,
                                                   const std::optional<std::string>& path,
                                                   const std::string&) {
    (void)VerifyPath(path);
    NoNativePicker();
}

}  // namespace ql
