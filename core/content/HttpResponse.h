#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the HTTP layer of net/ has an HttpResponse of its own,
// and one program links both.
namespace ql::content {

// The outcome of HttpClient::DownloadAsync: the status code (200 for an
// answer served from the cache without a request, 0 when no answer came)
// and the cache file that holds the body. A plain value.
class HttpResponse {
public:
    int64_t ResponseCode = 0;
    std::string DataPath;

    std::vector<uint8_t> ReadAllBytes() const;
    std::string ReadAllText() const;

    // The cache file parsed as JSON into a T; fails with FileNotFoundException
    // without a cache file and with the JSON reader's error otherwise. The
    // caller includes <nlohmann/json.hpp>, as it must to convert into T.
    template <class T>
    T ReadJson() const {
        std::optional<T> value;
        ParseJson([&value](const auto& json) { value.emplace(json.template get<T>()); });
        return std::move(*value);
    }

private:
    // Parses the cache file and hands the document to convert. The parser
    // is compiled once, in HttpResponse.cpp; the generic lambda above keeps
    // the conversion into T in the caller's file, which needs the library
    // anyway.
    void ParseJson(const std::function<void(const nlohmann::json&)>& convert) const;
};

}  // namespace ql::content
