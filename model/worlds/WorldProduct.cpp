/*
 * Builds world products from a server table or from plain values, and the small record of a
 * purchase in progress. The table constructor delegates to the values constructor, so the fields
 * are filled in one place.
 */
#include "model/worlds/WorldProduct.h"

#include <utility>

#include "model/items/CurrencyCost.h"
#include "protocol/Models_generated.h"

namespace ql {

namespace {

// A string missing from the table reads as empty.
std::string Text(const flatbuffers::String* text) {
    return text ? text->str() : std::string();
}

}  // namespace

WorldProduct::WorldProduct(const fbs::world::WorldProduct& table)
    : WorldProduct(Text(table.world_id()), Text(table.world_name()), Text(table.product_id()),
                   Text(table.name()), Text(table.description()), table.price(), Text(table.image_url())) {}

WorldProduct::WorldProduct(std::string worldId, std::string worldName, std::string productId,
                           std::string name, std::string description, int32_t price, std::string imageUrl)
    : _worldId(std::move(worldId)),
      _worldName(std::move(worldName)),
      _productId(std::move(productId)),
      _name(std::move(name)),
      _description(std::move(description)),
      _price(price),
      _imageUrl(std::move(imageUrl)) {}

// Built anew on each call from the stored integer, which is kept without a currency.
CurrencyCost WorldProduct::GetCurrencyCost() const {
    return CurrencyCost(CurrencyType::Gold, _price);
}

// The context starts null and stays so until SetContext is called.
PurchasingWorldProduct::PurchasingWorldProduct(std::string worldId, std::string productId)
    : _worldId(std::move(worldId)), _productId(std::move(productId)) {}

}  // namespace ql
