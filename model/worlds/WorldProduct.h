#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fbs::world {
struct WorldProduct;
}  // namespace fbs::world

namespace ql {

class CurrencyCost;

// Something a world sells for gold. Read-only.
class WorldProduct {
public:
    explicit WorldProduct(const fbs::world::WorldProduct& table);
    WorldProduct(std::string worldId, std::string worldName, std::string productId, std::string name,
                 std::string description, int32_t price, std::string imageUrl);

    const std::string& WorldId() const { return _worldId; }
    const std::string& WorldName() const { return _worldName; }
    const std::string& ProductId() const { return _productId; }
    const std::string& Name() const { return _name; }
    const std::string& Description() const { return _description; }
    int32_t Price() const { return _price; }
    const std::string& ImageUrl() const { return _imageUrl; }
    // The price in gold: worlds sell for nothing else.
    CurrencyCost GetCurrencyCost() const;

private:
    std::string _worldId;
    std::string _worldName;
    std::string _productId;
    std::string _name;
    std::string _description;
    int32_t _price = 0;
    std::string _imageUrl;
};

// A purchase of a world's product under way, as a script asked for it. The
// context is whatever the purchase popup needs to hand back (the buying
// player's user).
class PurchasingWorldProduct {
public:
    PurchasingWorldProduct(std::string worldId, std::string productId);

    const std::string& WorldId() const { return _worldId; }
    const std::string& ProductId() const { return _productId; }
    const std::shared_ptr<void>& Context() const { return _context; }
    void SetContext(std::shared_ptr<void> value) { _context = std::move(value); }

private:
    std::string _worldId;
    std::string _productId;
    std::shared_ptr<void> _context;
};

}  // namespace ql
