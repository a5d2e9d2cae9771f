# Shop pages with their tiles, tabs and entries, the badges, and the wishlist.
list(APPEND shop_model_sources
  ShopBadge.cpp
  ShopPage.cpp
  ShopPageIdentifier.cpp
  ShopPageLink.cpp
  WishlistItem.cpp)
