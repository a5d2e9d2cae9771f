/*
 * Reads the build's commit and number from JSON text and formats the number for display.
 * ResourceText picks the source, a replacement if one is set and the shipped text otherwise; Load
 * parses it, and BuildId works on what Load returns. The replacement is shared by all callers and
 * is touched only under its mutex.
 */
#include "app/build/BuildManifest.h"

#include <charconv>
#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

namespace ql {

namespace detail {
const char* BuildManifestResource();
}

namespace {

struct Override {
    std::mutex mutex;
    // Kept apart from text because an active override with no text stands for a missing resource,
    // while an inactive one means the shipped text.
    bool active = false;
    std::optional<std::string> text;
};

Override& TheOverride() {
    static Override o;
    return o;
}

std::optional<std::string> StringMember(const nlohmann::json& json, const char* name) {
    auto it = json.find(name);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<std::string> BuildManifest::ResourceText() {
    auto& o = TheOverride();
    std::lock_guard lock(o.mutex);
    if (o.active)
        return o.text;
    return std::string(detail::BuildManifestResource());
}

void BuildManifest::SetResource(std::optional<std::string> text) {
    auto& o = TheOverride();
    std::lock_guard lock(o.mutex);
    o.active = true;
    o.text = std::move(text);
}

void BuildManifest::ResetResource() {
    auto& o = TheOverride();
    std::lock_guard lock(o.mutex);
    o.active = false;
    o.text.reset();
}

BuildManifest BuildManifest::Load() {
    const auto text = ResourceText();
    if (!text)
        return DefaultBuildManifest();
    // The false turns parse exceptions off: malformed text comes back as a discarded value, tested
    // next.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return DefaultBuildManifest();
    return {StringMember(json, "scmCommitId"), StringMember(json, "buildNumber")};
}

std::optional<std::string> BuildManifest::BuildId() {
    const std::optional<std::string> number = Load().buildNumber;
    if (!number)
        return std::nullopt;
    std::string_view text = *number;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars accepts a minus but no plus, so the plus is dropped first: " +42 " becomes "42"
    // and ends as "00042".
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters or overflow, as in "12a" or "2147483648", return the number untrimmed,
    // just as the manifest has it.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return number;
    char buffer[16];
    // Negating as long long keeps the lowest 32-bit value from overflowing; its 11 characters fit
    // the buffer.
    std::snprintf(buffer, sizeof buffer, value < 0 ? "-%05lld" : "%05lld",
                  value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value));
    return std::string(buffer);
}

}  // namespace ql
