#pragma once

#include <memory>
#include <string>

#include "core/async/AsyncTask.h"
#include "core/content/Asset.h"
#include "core/content/AssetAttribute.h"

namespace ql {

class EmoteDescriptor;

// The animation an emote plays, loaded from the engine bundle of its
// descriptor's asset version. Registered with the asset manager as the
// emote asset kind with the ".asset" extension.
class EmoteAsset final : public Asset {
public:
    static AssetAttribute Attribute() { return {AssetType::Emote, ".asset"}; }

    // Registers the class and its loader with the asset manager.
    static void Register();

    // An animation of that emote already in memory.
    static bool TryGet(const std::string& emoteId, std::shared_ptr<EmoteAsset>& asset);
    // The loaded animation, or a load through the asset manager.
    static std::shared_ptr<AsyncTask<std::shared_ptr<EmoteAsset>>> LoadAsync(
        const EmoteDescriptor& descriptor);
    // The asset manager's loader; the url is the emote id. An emote whose
    // descriptor cannot be loaded fails with AssetNotFoundException; one
    // without a usable version fails in the bundle download.
    static std::shared_ptr<AsyncTask<std::shared_ptr<Asset>>> LoadAsync(const std::string& url);
};

}  // namespace ql
