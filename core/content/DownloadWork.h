#pragma once

#include <memory>
#include <string>

#include "core/async/VoidResult.h"
#include "core/content/DownloadDelegates.h"

namespace ql {

template <class T>
class SharedAsyncTask;

// The description of one transfer: what to fetch, where to put it, the
// requester's revalidation and progress callbacks, and the shared load that
// every requester of the URL connects to. A plain value.
struct DownloadWork {
    std::string Url;
    std::string Path;
    MD5HashProvider HashProvider;
    DownloadProgressDelegate ProgressDelegate;
    std::shared_ptr<SharedAsyncTask<VoidResult>> SharedLoad;
};

}  // namespace ql
