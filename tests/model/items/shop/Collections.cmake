# Item collections: answers of the shop service and a reward that puts a
# collectible in the backpack, read with the real descriptor cache,
# inventory and backpack.
ql_shop_fixture(collections_spring ${QL_PROTOCOL_SCHEMA_DIR}/Shop.fbs fbs.networking.socket.shop.ServerContent)
ql_shop_fixture(collections_gem_reward ${QL_PROTOCOL_SCHEMA_DIR}/Notification.fbs
                fbs.networking.socket.notification.ServerContent)

# The descriptor fixture comes with the grab suites; the inventory's is
# listed once whoever else needs it.
set(collections_inventory_fixture ${PROJECT_SOURCE_DIR}/tests/model/inventory/InventoryFixture.cpp)
if(NOT collections_inventory_fixture IN_LIST shop_test_sources)
  list(APPEND shop_test_sources ${collections_inventory_fixture})
endif()
list(APPEND shop_test_sources ${PROJECT_SOURCE_DIR}/tests/model/inventory/SignedInInventoryFixture.cpp CollectionTests.cpp)
list(APPEND shop_test_deps ql_platform)
set_property(SOURCE ${collections_inventory_fixture} APPEND PROPERTY COMPILE_DEFINITIONS
  QL_INVENTORY_FIXTURES_DIR="${PROJECT_BINARY_DIR}/tests/model/inventory/fixtures")
