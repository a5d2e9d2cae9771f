#include "core/content/HttpClient.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/Exceptions.h"
#include "base/MD5.h"
#include "base/Tasks.h"
#include "core/async/AsyncCancelException.h"
#include "core/async/AsyncContext.h"
#include "core/content/HttpTransfer.h"
#include "core/extensions/ByteArrayUtility.h"
#include "engine/Application.h"

namespace fs = std::filesystem;

namespace ql {

namespace {

std::atomic<uint64_t> g_partCounter{0};

// Percent-escapes everything but letters, digits, "-" and "_", so every URL
// gives one valid file name and different URLs give different names; names
// that would be too long for the file system keep a prefix and the URL's MD5.
std::string EscapeUrl(const std::string& url) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string name;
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

std::string PartName(const std::string& path) {
    return path + ".part" + std::to_string(g_partCounter.fetch_add(1));
}

bool WriteTextAtomically(const std::string& path, const std::string& text) {
    const std::string part = PartName(path);
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec)
        fs::remove(part, ec);
    return !ec;
}

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Fetched {
    long status = 0;
    bool cancelled = false;
};

Fetched Fetch(const std::string& url, const std::string& cachePath, bool useMD5,
              std::optional<std::string> etag, base::CancellationToken token) {
    HttpTransfer transfer;
    HttpTransfer::Options options;
    options.cancellation = token;
    if (etag)
        options.headers.emplace_back("if-none-match", "\"" + *etag + "\"");

    const std::string part = PartName(cachePath);
    std::ofstream out;
    std::optional<base::MD5> md5;
    bool storing = false;
    auto result = transfer.Get(
        url, options,
        [&](long status, std::optional<uint64_t>) {
            if (status < 200 || status >= 300)
                return false;
            fs::create_directories(fs::path(cachePath).parent_path());
            out.open(part, std::ios::binary | std::ios::trunc);
            if (!out)
                throw base::IOException("Could not create '" + part + "'.");
            if (useMD5)
                md5.emplace();
            storing = true;
            return true;
        },
        [&](const uint8_t* data, size_t size) {
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
            if (!out)
                throw base::IOException("Could not write '" + part + "'.");
            if (md5)
                md5->Update(data, size);
        });

    std::error_code ec;
    if (storing) {
        out.close();
        if (result.failure == HttpTransfer::Failure::None && out) {
            // The body goes first: a new body beside an old digest is only
            // fetched again, while a new digest beside an old body would make
            // the server confirm a copy that is not the one held.
            fs::rename(part, cachePath, ec);
            if (md5 && !ec) {
                const auto digest = md5->Final();
                if (!WriteTextAtomically(cachePath + ".md5", ByteArrayUtility::ToHashString(digest)))
                    fs::remove(cachePath + ".md5", ec);
            }
        }
        fs::remove(part, ec);
    }
    return {result.failure == HttpTransfer::Failure::None || result.headersReceived ? result.status : 0,
            result.failure == HttpTransfer::Failure::Cancelled};
}

}  // namespace

std::string HttpClient::CachePath(const std::string& url) {
    return (fs::path(engine::Application::TemporaryCachePath()) / "http" / EscapeUrl(url)).string();
}

base::Task<HttpResponse> HttpClient::DownloadAsync(std::shared_ptr<AsyncContext> ctx, std::string url,
                                                   bool useMD5) {
    const std::string cachePath = CachePath(url);
    std::error_code ec;
    HttpResponse response;
    response.DataPath = cachePath;
    if (!useMD5 && fs::is_regular_file(cachePath, ec)) {
        response.ResponseCode = 200;
        co_return response;
    }

    std::optional<std::string> etag;
    if (useMD5)
        etag = ReadText(cachePath + ".md5");

    base::CancellationToken token = ctx ? ctx->CancellationToken() : base::CancellationToken();
    auto fetch = [url, cachePath, useMD5, etag, token] { return Fetch(url, cachePath, useMD5, etag, token); };
    base::Task<Fetched> running = base::Run(std::move(fetch));
    Fetched fetched = co_await running;
    if (fetched.cancelled || (ctx && ctx->IsCancelled()))
        throw AsyncCancelException();
    response.ResponseCode = fetched.status;
    co_return response;
}

}  // namespace ql
