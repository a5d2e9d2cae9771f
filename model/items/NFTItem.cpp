/*
 * Builds the item and descriptor of an outfit owned as a token, copying its texts out of the
 * server's table so that neither needs that buffer afterwards.
 */
#include "model/items/NFTItem.h"

#include "model/items/Outfit.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

std::string Str(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

NFTDescriptor::NFTDescriptor(std::string id, std::string name, std::string previewUrl)
    : _id(std::move(id)), _name(std::move(name)), _previewUrl(std::move(previewUrl)) {}

const std::shared_ptr<const ShopAttributes>& NFTDescriptor::GetShopAttributes() const {
    // The method returns a reference, so the null pointer needs static storage; an automatic
    // variable would leave the caller with a dangling reference.
    static const std::shared_ptr<const ShopAttributes> none;
    return none;
}

NFTItem::NFTItem(const fbs::clothing::NFTOutfit& outfit, std::shared_ptr<Outfit> clothing)
    : TypedItem(std::make_shared<const NFTDescriptor>(Str(outfit.id()), Str(outfit.name()),
                                                      Str(outfit.preview_url()))),
      _outfit(std::move(clothing)),
      _description(Str(outfit.description())) {
    SetCount(1);
    SetIsStarred(true);
}

}  // namespace ql
