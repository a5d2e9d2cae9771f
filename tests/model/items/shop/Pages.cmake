# The shop pages' suites: badges and page ids, pages, tiles, tabs, entries
# and the wishlist.
list(APPEND shop_test_sources
  ShopBadgeTests.cpp)
