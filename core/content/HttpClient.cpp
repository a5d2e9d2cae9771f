/*
 * Fetches a URL into a cache file and reports the outcome as a status and a path, not as data.
 * DownloadAsync derives the file name from the URL, answers from that file when revalidation is
 * off, and otherwise starts an HttpTransfer and pumps its body block by block into a
 * DownloadHandlerCache. The handler is told that the content is complete only if the transfer
 * reports no failure. Cancellation surfaces as an exception, and a missing answer as status 0.
 */
#include "core/content/HttpClient.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "base/Exceptions.h"
#include "base/MD5.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "core/content/DownloadHandlerCache.h"
#include "core/content/HttpTransfer.h"
#include "core/extensions/ByteArrayUtility.h"
#include "engine/Application.h"

namespace fs = std::filesystem;

namespace ql {

namespace {

constexpr size_t kBlockSize = 81920;

// Percent-escapes everything but letters, digits, "-" and "_", so every URL
// gives one valid file name and different URLs give different names; names
// that would be too long for the file system keep a prefix and the URL's MD5.
std::string EscapeUrl(const std::string& url) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string name;
    // The unsigned type matters: std::isalnum is undefined for most negative values, and c >> 4
    // must lie in 0 to 15 to index kDigits. A slash, 0x2F, becomes %2F.
    for (unsigned char c : url) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += kDigits[c >> 4];
            name += kDigits[c & 15];
        }
    }
    if (name.size() > 200) {
        const auto digest = base::MD5::Hash(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(url.data()), url.size()));
        name = name.substr(0, 160) + "~" + ByteArrayUtility::ToHashString(digest);
    }
    return name;
}

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string HttpClient::CachePath(const std::string& url) {
    return (fs::path(engine::Application::TemporaryCachePath()) / "http" / EscapeUrl(url)).string();
}

base::Task<content::HttpResponse> HttpClient::DownloadAsync(std::shared_ptr<AsyncContext> ctx, std::string url,
                                                   bool useMD5) {
    const std::string cachePath = CachePath(url);
    std::error_code ec;
    content::HttpResponse response;
    response.DataPath = cachePath;
    // The error_code overload does not throw, so a path that cannot be examined counts as not
    // cached and leads to a request.
    if (!useMD5 && fs::is_regular_file(cachePath, ec)) {
        response.ResponseCode = 200;
        co_return response;
    }

    HttpTransfer::Request request;
    request.url = url;
    if (useMD5) {
        if (auto etag = ReadText(cachePath + ".md5"))
            request.headers.emplace_back("if-none-match", "\"" + *etag + "\"");
    }
    auto cancelled = [&ctx] { return ctx && ctx->IsCancelled(); };
    auto http =
        HttpTransfer::Start(std::move(request), ctx ? ctx->CancellationToken() : base::CancellationToken());
    // The body is read on pool threads, not block by block through the
    // caller's frames.
    const HttpTransfer::Head head = co_await http->ResponseHeadersAsync().ConfigureAwait(false);
    // This check comes before head.received because a cancelled transfer can also report received
    // as false and would otherwise pass for a server that did not answer.
    if (cancelled())
        throw AsyncCancelException();
    if (!head.received) {
        response.ResponseCode = 0;
        co_return response;
    }
    response.ResponseCode = head.status;
    // A 304 to the if-none-match header also leaves here, with DataPath naming the cache file.
    if (head.status < 200 || head.status >= 300) {
        // Only a successful body replaces the copy held.
        http->Abort();
        co_return response;
    }
    DownloadHandlerCache handler(cachePath, useMD5);
    std::vector<uint8_t> buffer(kBlockSize);
    for (;;) {
        const size_t count = co_await http->ReadAsync(buffer).ConfigureAwait(false);
        if (count == 0 || !handler.ReceiveData(buffer.data(), count))
            break;
    }
    if (cancelled())
        throw AsyncCancelException();
    // ReadAsync returns 0 for a complete body and for a broken one alike; the failure code tells
    // them apart.
    if (http->GetFailure() == HttpTransfer::Failure::None)
        handler.CompleteContent();
    co_return response;
}

}  // namespace ql
