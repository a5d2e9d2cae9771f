#pragma once

#include <memory>
#include <string>

#include "base/Task.h"
#include "core/content/HttpResponse.h"

namespace ql {

class AsyncContext;

// A small caching HTTP reader: a URL's body lands in a file under the
// temporary cache directory ("http/" + the escaped URL), optionally
// revalidated with the MD5 digest of the copy held (its ".md5" sidecar) as
// entity tag. Only 2xx bodies are stored, by a DownloadHandlerCache, so a
// failed, refused or interrupted answer never replaces or truncates the copy
// held.
//
// Threading: calls may come from any thread inside a context; the transfer
// runs on the shared HTTP transport and its body is read on pool threads.
// Nothing coordinates two calls for one URL; each writes its own temporary
// file and the later rename wins.
class HttpClient {
public:
    // Without revalidation an existing cache file is answered as 200 with
    // no request. A cancelled ctx aborts the transfer and ends the task
    // cancelled.
    static base::Task<content::HttpResponse> DownloadAsync(std::shared_ptr<AsyncContext> ctx, std::string url,
                                                  bool useMD5);

    template <class T>
    static base::Task<T> ReadJsonAsync(std::shared_ptr<AsyncContext> ctx, std::string url, bool useMD5) {
        content::HttpResponse response = co_await DownloadAsync(std::move(ctx), std::move(url), useMD5);
        co_return response.template ReadJson<T>();
    }

    // The cache file of a URL.
    static std::string CachePath(const std::string& url);
};

}  // namespace ql
