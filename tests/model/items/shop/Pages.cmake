# The shop pages' suites: badges and page ids, pages, tiles, tabs, entries
# and the wishlist, read from flatc fixtures directly and, through the
# loopback main server, as the session's shop dispatch delivers them.
find_package(Boost 1.81 CONFIG REQUIRED)

set(shoppages_shop_schema ${QL_PROTOCOL_SCHEMA_DIR}/Shop.fbs)
foreach(fixture IN ITEMS shoppages_page shoppages_page_without_page shoppages_tab shoppages_tab_without_item
        shoppages_wishlist)
  ql_shop_fixture(${fixture} ${shoppages_shop_schema} fbs.networking.socket.shop.ServerContent)
endforeach()

list(APPEND shop_test_sources
  ${PROJECT_SOURCE_DIR}/tests/net/SessionTestSupport.cpp
  PagesFixture.cpp
  ShopBadgeTests.cpp
  ShopPageTests.cpp
  ShopPagesSessionTests.cpp
  WishlistItemTests.cpp)
list(APPEND shop_test_deps ql_net ql_test_servers Boost::headers)
