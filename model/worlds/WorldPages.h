#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fbs::world {
struct WorldSection;
enum class WorldSectionType : int8_t;
}  // namespace fbs::world

namespace fbs::networking::socket::world {
struct GetFeaturedWorldsResponse;
struct GetFollowedWorldsResponseV2;
struct GetWorldsResponse;
}  // namespace fbs::networking::socket::world

namespace ql {

class UserManager;
class WorldInfo;
class WorldProfile;

// One row of the world directory. Every field is settable: the profile's
// creations screen points Id at a user's worlds before it pages them.
class WorldSection {
public:
    using Type = fbs::world::WorldSectionType;
    using Worlds = std::vector<std::shared_ptr<WorldInfo>>;

    // A world without a room address fails the whole section, as it fails
    // the entry (InvalidOperationException).
    WorldSection(const fbs::world::WorldSection& table, UserManager& users);
    // No banner.
    WorldSection(std::string id, std::string title, std::string subtitle, Worlds worlds, Type type,
                 bool hasMore);

    const std::string& Id() const { return _id; }
    void SetId(std::string value) { _id = std::move(value); }
    const std::string& Title() const { return _title; }
    void SetTitle(std::string value) { _title = std::move(value); }
    // Empty, never none, when the server sends no subtitle.
    const std::string& Subtitle() const { return _subtitle; }
    void SetSubtitle(std::string value) { _subtitle = std::move(value); }
    const Worlds& GetWorlds() const { return _worlds; }
    void SetWorlds(Worlds value) { _worlds = std::move(value); }
    Type GetType() const { return _type; }
    void SetType(Type value) { _type = value; }
    bool HasMore() const { return _hasMore; }
    void SetHasMore(bool value) { _hasMore = value; }
    const std::string& BannerImageUrl() const { return _bannerImageUrl; }
    void SetBannerImageUrl(std::string value) { _bannerImageUrl = std::move(value); }
    const std::string& BannerLinkUrl() const { return _bannerLinkUrl; }
    void SetBannerLinkUrl(std::string value) { _bannerLinkUrl = std::move(value); }

    WorldSection& Update(std::string sectionId);

private:
    std::string _id;
    std::string _title;
    std::string _subtitle;
    Worlds _worlds;
    Type _type{};
    bool _hasMore = false;
    std::string _bannerImageUrl;
    std::string _bannerLinkUrl;
};

// A page of directory entries; only the featured page has sections.
struct WorldsPage {
    std::vector<std::shared_ptr<WorldInfo>> Worlds;
    bool HasMore = false;
    std::vector<std::shared_ptr<WorldSection>> Sections;

    static WorldsPage From(const fbs::networking::socket::world::GetFeaturedWorldsResponse& response,
                           UserManager& users);
    static WorldsPage From(const fbs::networking::socket::world::GetWorldsResponse& response,
                           UserManager& users);
};

// A page of the worlds a user follows, as full profiles.
struct FollowedWorldsResponse {
    std::vector<std::shared_ptr<WorldProfile>> Worlds;
    bool HasMore = false;

    static FollowedWorldsResponse From(
        const fbs::networking::socket::world::GetFollowedWorldsResponseV2& response, UserManager& users);
};

}  // namespace ql
