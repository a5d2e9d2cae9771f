#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ql {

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
    // without a cache file and with the JSON reader's error otherwise.
    template <class T>
    T ReadJson() const {
        return nlohmann::json::parse(ReadAllText()).get<T>();
    }
};

}  // namespace ql
