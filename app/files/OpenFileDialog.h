#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ql {

// Native folder and file pickers for the desktop screens. This platform has
// none: after the path is verified every picker fails with
// NotImplementedException. Main thread.
class OpenFileDialog {
public:
    // The path when it names an existing directory or file, else the
    // process's current directory.
    static std::string VerifyPath(const std::optional<std::string>& path);

    static std::string OpenFolder(const std::optional<std::string>& path, const std::string& title);
    static std::string OpenFile(const std::vector<std::string>& extensions,
                                const std::optional<std::string>& path, const std::string& title);
    static std::vector<std::string> OpenFiles(const std::vector<std::string>& extensions,
                                              const std::optional<std::string>& path,
                                              const std::string& title);
};

}  // namespace ql
