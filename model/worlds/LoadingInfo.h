#pragma once

#include <optional>
#include <string>

namespace ql {

class WorldProfile;

// What the loading screen shows while the user moves into a room or a
// world: the place's name, the name of whoever owns it, its small icon and
// a large picture, and whether to warn that worlds are in beta and offer a
// cancel button. The join command carries one; a plain value, read-only
// once built.
class LoadingInfo {
public:
    // A world about to load: its first picture, its small icon (else the
    // full one), the renter's name for a rented room and the creator's
    // otherwise. Only worlds warn of the beta and can be cancelled.
    // Throws InvalidOperationException for a profile without its listing
    // entry, which names nothing to load.
    explicit LoadingInfo(const WorldProfile& profile);
    // A place known only by its id, icon and name; a missing name shows as
    // empty and nobody is named as owner.
    LoadingInfo(std::optional<std::string> id, std::string iconUrl, std::optional<std::string> name);

    // None only for a place whose address carries no value.
    const std::optional<std::string>& Id() const { return _id; }
    // None when the place has no large picture.
    const std::optional<std::string>& ImageUrl() const { return _imageUrl; }
    const std::string& IconUrl() const { return _iconUrl; }
    const std::string& Name() const { return _name; }
    // None when the owner is unknown or has no name.
    const std::optional<std::string>& OwnerName() const { return _ownerName; }
    bool ShowBetaWarning() const { return _showBetaWarning; }
    bool IsCancellable() const { return _isCancellable; }

private:
    std::optional<std::string> _id;
    std::optional<std::string> _imageUrl;
    std::string _iconUrl;
    std::string _name;
    std::optional<std::string> _ownerName;
    bool _showBetaWarning = false;
    bool _isCancellable = false;
};

}  // namespace ql
