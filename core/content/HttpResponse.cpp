/*
 * Reads the downloaded body back from the cache file on each call, keeping nothing in memory
 * between calls; text and JSON both go through ReadAllBytes, so a file that cannot be opened fails
 * the same way for all three.
 */
#include "core/content/HttpResponse.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "base/Exceptions.h"

namespace ql::content {

std::vector<uint8_t> HttpResponse::ReadAllBytes() const {
    std::ifstream in(DataPath, std::ios::binary);
    if (!in)
        throw base::FileNotFoundException("Could not find file '" + DataPath + "'.");
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string HttpResponse::ReadAllText() const {
    const auto bytes = ReadAllBytes();
    return std::string(bytes.begin(), bytes.end());
}

void HttpResponse::ParseJson(const std::function<void(const nlohmann::json&)>& convert) const {
    convert(nlohmann::json::parse(ReadAllText()));
}

}  // namespace ql::content
