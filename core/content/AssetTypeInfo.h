#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/content/AssetAttribute.h"

namespace ql {

class Asset;
template <class T>
class AsyncTask;

// Loads the asset behind a key (URL or content id).
using LoadFromUrlDelegate =
    std::function<std::shared_ptr<AsyncTask<std::shared_ptr<Asset>>>(const std::string&)>;
// A caller's own way of loading an asset.
using LoadAssetAsyncDelegate = std::function<std::shared_ptr<AsyncTask<std::shared_ptr<Asset>>>()>;

// One registered asset class. AllowCache may be switched at run time (from
// any thread); the rest is fixed at registration.
struct AssetTypeInfo {
    AssetAttribute Attribute;
    LoadFromUrlDelegate LoadFromUrl;
    std::atomic<bool> AllowCache{true};

    AssetTypeInfo(AssetAttribute attribute, LoadFromUrlDelegate loadFromUrl)
        : Attribute(std::move(attribute)),
          LoadFromUrl(std::move(loadFromUrl)),
          AllowCache(Attribute.AllowCache) {}

    AssetType Type() const { return Attribute.Type; }
    const std::optional<std::string>& Extension() const { return Attribute.Extension; }
};

}  // namespace ql
