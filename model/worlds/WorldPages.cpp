/*
 * Turns the server's world listing responses into model objects the client can hold. Convert is
 * the shared step: each From, and the section constructor, hands it a table vector and the
 * UserManager, and gets back one new model per table in server order. A section converts its own
 * worlds while it is being built, so a featured page arrives fully nested.
 */
#include "model/worlds/WorldPages.h"

#include <utility>

#include "model/worlds/WorldInfo.h"
#include "model/worlds/WorldProfile.h"
#include "protocol/World_generated.h"

namespace ql {

namespace {

// FlatBuffers returns null for a string that was not sent; here that becomes empty, so callers
// cannot tell the two apart.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

// Model is named by the caller and Table is deduced. Model needs a constructor taking the table
// and the UserManager.
template <class Model, class Table>
std::vector<std::shared_ptr<Model>> Convert(const flatbuffers::Vector<flatbuffers::Offset<Table>>* tables,
                                            UserManager& users) {
    std::vector<std::shared_ptr<Model>> models;
    // An absent vector gives the same empty list as one sent with no entries.
    if (!tables)
        return models;
    models.reserve(tables->size());
    for (const auto* table : *tables)
        models.push_back(std::make_shared<Model>(*table, users));
    return models;
}

}  // namespace

WorldSection::WorldSection(const fbs::world::WorldSection& table, UserManager& users)
    : _id(Text(table.id())),
      _title(Text(table.title())),
      _subtitle(Text(table.subtitle())),
      _worlds(Convert<WorldInfo>(table.worlds(), users)),
      _type(table.type()),
      _hasMore(table.has_more()),
      _bannerImageUrl(Text(table.banner_image_url())),
      _bannerLinkUrl(Text(table.banner_link_url())) {}

WorldSection::WorldSection(std::string id, std::string title, std::string subtitle, Worlds worlds, Type type,
                           bool hasMore)
    : _id(std::move(id)),
      _title(std::move(title)),
      _subtitle(std::move(subtitle)),
      _worlds(std::move(worlds)),
      _type(type),
      _hasMore(hasMore) {}

// Changes the id alone: worlds and the has-more flag loaded under the old id stay. Returns the
// section itself for chaining.
WorldSection& WorldSection::Update(std::string sectionId) {
    _id = std::move(sectionId);
    return *this;
}

WorldsPage WorldsPage::From(const fbs::networking::socket::world::GetFeaturedWorldsResponse& response,
                            UserManager& users) {
    // Values follow the declaration order of WorldsPage. A world listed both in the result and in
    // a section becomes two separate WorldInfo objects.
    return WorldsPage{Convert<WorldInfo>(response.result(), users), response.has_more(),
                      Convert<WorldSection>(response.sections(), users)};
}

WorldsPage WorldsPage::From(const fbs::networking::socket::world::GetWorldsResponse& response,
                            UserManager& users) {
    return WorldsPage{Convert<WorldInfo>(response.result(), users), response.has_more(), {}};
}

FollowedWorldsResponse FollowedWorldsResponse::From(
    const fbs::networking::socket::world::GetFollowedWorldsResponseV2& response, UserManager& users) {
    return FollowedWorldsResponse{Convert<WorldProfile>(response.result(), users), response.has_more()};
}

}  // namespace ql
