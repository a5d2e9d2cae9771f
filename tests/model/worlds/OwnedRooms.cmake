# Rooms rented inside worlds: their models from hand-written listings, and
# their requests against the loopback main server with the real inventory
# (and so the descriptor modules) filled from the session's metadata.
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)

ql_world_fixture(owned_rooms_listing ${world_socket}.GetWorldsResponse)
ql_world_fixture(owned_rooms_no_access ${world_socket}.GetWorldsResponse)
ql_world_fixture(owned_products fbs.world.WorldProduct)
ql_world_fixture(owned_session_user fbs.user.UserSessionMetadata)
foreach(fixture IN ITEMS owned_create_answer owned_create_empty_answer owned_create_unreadable_answer
        owned_renew_answer owned_renew_empty_answer owned_cancel_answer owned_cancel_empty_answer
        owned_delete_answer owned_ban_answer owned_unban_answer owned_banned_answer owned_banned_last_answer)
  ql_world_fixture(${fixture} ${world_socket}.ServerContent)
endforeach()

list(APPEND world_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/OwnedRoomModelTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OwnedRoomRequestTests.cpp
  ${PROJECT_SOURCE_DIR}/tests/model/items/DescriptorFixtures.cpp
  ${PROJECT_SOURCE_DIR}/tests/model/inventory/InventoryFixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/model/inventory/SignedInInventoryFixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/protocol/ProtocolTestSupport.cpp)
list(APPEND world_test_deps ql_test_servers ZLIB::ZLIB nlohmann_json::nlohmann_json)

# The suite's target is made after this file is read.
function(ql_owned_rooms_test_setup)
  if(NOT TARGET ql_model_worlds_tests)
    return()
  endif()
  add_dependencies(ql_model_worlds_tests ql_builtin_assets)
  target_compile_definitions(ql_model_worlds_tests PRIVATE
    QL_INVENTORY_FIXTURES_DIR="${PROJECT_BINARY_DIR}/tests/model/inventory/fixtures"
    QL_DESCRIPTOR_FIXTURES_DIR="${PROJECT_BINARY_DIR}/tests/model/items/fixtures"
    QL_BUILTIN_ARCHIVE="${QL_BUILTIN_ARCHIVE}"
    QL_BUILTIN_TABLES_DIR="${PROJECT_BINARY_DIR}/data/builtin/cdn/item-descriptors/en"
    QL_PROTOCOL_FIXTURES_DIR="${PROJECT_BINARY_DIR}/tests/protocol/fixtures"
    QL_FLATC="$<TARGET_FILE:flatbuffers::flatc>"
    QL_PROTOCOL_SCHEMA_DIR="${QL_PROTOCOL_SCHEMA_DIR}")
endfunction()
cmake_language(DEFER CALL ql_owned_rooms_test_setup)
