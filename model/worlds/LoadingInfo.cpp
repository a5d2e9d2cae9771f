/*
 * Fills the loading screen's values either from a full world profile or from a bare id, icon and
 * name. The profile route checks for the listing first, since the name, icon and owner are all
 * read through it.
 */
#include "model/worlds/LoadingInfo.h"

#include <memory>
#include <utility>

#include "base/Exceptions.h"
#include "model/users/User.h"
#include "model/worlds/OwnedRoom.h"
#include "model/worlds/WorldInfo.h"
#include "model/worlds/WorldProfile.h"

namespace ql {

namespace {

const WorldInfo& RequireInfo(const WorldProfile& profile) {
    if (!profile.Info())
        throw base::InvalidOperationException("A world profile without its listing cannot be loaded.");
    return *profile.Info();
}

// A rented room is shown as its renter's, when the room names a renter
// with a name; anything else shows the world's creator.
std::optional<std::string> OwnerNameOf(const WorldProfile& profile) {
    // Info() is dereferenced without a check, so RequireInfo has to run before this.
    if (const auto& room = profile.Info()->GetOwnedRoom()) {
        const auto& renter = room->Owner();
        if (renter && renter->Name() && !renter->Name()->empty())
            return renter->Name();
    }
    return profile.Owner() ? profile.Owner()->Name() : std::nullopt;
}

}  // namespace

LoadingInfo::LoadingInfo(const WorldProfile& profile) {
    const WorldInfo& info = RequireInfo(profile);
    _id = info.Id();
    // front() on an empty list would be undefined, so a world without pictures leaves _imageUrl as
    // none.
    if (!profile.ImageUrls().empty())
        _imageUrl = profile.ImageUrls().front();
    _iconUrl = info.LocationThumbnailUrl();
    _name = info.Name();
    _ownerName = OwnerNameOf(profile);
    _showBetaWarning = true;
    _isCancellable = true;
}

// The owner is an empty string here, not none, and both flags keep their false defaults: no beta
// warning and no cancel button.
LoadingInfo::LoadingInfo(std::optional<std::string> id, std::string iconUrl, std::optional<std::string> name)
    : _id(std::move(id)),
      _iconUrl(std::move(iconUrl)),
      _name(std::move(name).value_or(std::string())),
      _ownerName(std::string()) {}

}  // namespace ql
