# Item collections: answers of the shop service and a reward that puts a
# collectible in the backpack, read with the real descriptor cache,
# inventory and backpack.
ql_shop_fixture(collections_spring ${QL_PROTOCOL_SCHEMA_DIR}/Shop.fbs fbs.networking.socket.shop.ServerContent)
ql_shop_fixture(collections_gem_reward ${QL_PROTOCOL_SCHEMA_DIR}/Notification.fbs
                fbs.networking.socket.notification.ServerContent)

# The descriptor and inventory fixtures are shared with the other shop
# suites; each file is listed once.
foreach(source IN ITEMS
        ${PROJECT_SOURCE_DIR}/tests/model/items/DescriptorFixtures.cpp
        ${PROJECT_SOURCE_DIR}/tests/model/inventory/InventoryFixture.cpp)
  if(NOT source IN_LIST shop_test_sources)
    list(APPEND shop_test_sources ${source})
  endif()
endforeach()
list(APPEND shop_test_sources CollectionTests.cpp)
list(APPEND shop_test_deps ql_platform)
set_property(SOURCE
    ${PROJECT_SOURCE_DIR}/tests/model/items/DescriptorFixtures.cpp
    ${PROJECT_SOURCE_DIR}/tests/model/inventory/InventoryFixture.cpp
    CollectionTests.cpp
  APPEND PROPERTY COMPILE_DEFINITIONS
    QL_INVENTORY_FIXTURES_DIR="${PROJECT_BINARY_DIR}/tests/model/inventory/fixtures"
    QL_DESCRIPTOR_FIXTURES_DIR="${PROJECT_BINARY_DIR}/tests/model/items/fixtures"
    QL_BUILTIN_ARCHIVE="${QL_BUILTIN_ARCHIVE}")
# The built-in archive the descriptor modules load, once the suite exists.
cmake_language(DEFER CALL ql_collections_test_needs_archive)
function(ql_collections_test_needs_archive)
  if(TARGET ql_model_shop_tests)
    add_dependencies(ql_model_shop_tests ql_builtin_assets)
  endif()
endfunction()
