#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ql::engine {

class Texture2D;

// Pictures that sheets and templates name (background-image: url("name"),
// an image's "src"): registered by the code that loads them. Main thread
// only.
class UiResources {
public:
    static void RegisterTexture(const std::string& name, std::shared_ptr<Texture2D> texture);
    static void UnregisterTexture(std::string_view name);
    static std::shared_ptr<Texture2D> FindTexture(std::string_view name);
};

}  // namespace ql::engine
