# The descriptor suites: descriptor reading, the descriptor manager and the
# built-in tables. Fixtures are hand-written JSON converted by flatc at build
# time; the built-in archive is the one the build packs.
find_package(FlatBuffers CONFIG REQUIRED)

set(descriptor_fixture_src ${CMAKE_CURRENT_SOURCE_DIR}/fixtures)
set(descriptor_fixture_out ${CMAKE_CURRENT_BINARY_DIR}/fixtures)
set(descriptor_fixture_outputs)

# ql_descriptor_fixture(<name> <schema file> <root type>)
macro(ql_descriptor_fixture name schema root)
  ql_flatc_fixture(descriptor ${name} ${schema} ${root})
endmacro()

set(user_schema ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs)
set(tables_schema ${PROJECT_SOURCE_DIR}/tools/descriptors/BuiltInDescriptorTables.fbs)
foreach(fixture IN ITEMS descriptors_b descriptors_x_y descriptors_x descriptors_x_v2 descriptors_empty
        descriptors_hair_with_dependency descriptors_unknown_kind)
  ql_descriptor_fixture(${fixture} ${user_schema} fbs.networking.socket.user.GetDescriptorsResponse)
endforeach()
foreach(fixture IN ITEMS descriptors_updated_x descriptors_updated_hairback)
  ql_descriptor_fixture(${fixture} ${user_schema} fbs.networking.socket.user.DescriptorsUpdatedEvent)
endforeach()
foreach(fixture IN ITEMS table_duplicate_ids table_entry_without_bytes)
  ql_descriptor_fixture(${fixture} ${tables_schema} fbs.tools.descriptors.ClothingTable)
endforeach()
ql_descriptor_fixture(table_damaged_entry ${QL_PROTOCOL_SCHEMA_DIR}/Misc.fbs fbs.misc.UBytesArray)
# The same, as the user service's content that the loopback main server sends.
foreach(fixture IN ITEMS user_descriptors_x_y user_descriptors_x user_descriptors_x_v2 user_descriptors_updated_x)
  ql_descriptor_fixture(${fixture} ${user_schema} fbs.networking.socket.user.ServerContent)
endforeach()
add_custom_target(ql_descriptor_fixtures DEPENDS ${descriptor_fixture_outputs})

set(descriptor_test_definitions
  QL_DESCRIPTOR_FIXTURES_DIR="${descriptor_fixture_out}"
  QL_BUILTIN_ARCHIVE="${QL_BUILTIN_ARCHIVE}"
  QL_BUILTIN_TABLES_DIR="${PROJECT_BINARY_DIR}/data/builtin/cdn/item-descriptors/en")

# The manager's suite also runs in the ThreadSanitizer build.
ql_add_test(ql_descriptor_manager_tests LABEL model
  SOURCES
    DescriptorFixtures.cpp
    DescriptorManagerTests.cpp
  DEPS ql_model_items GTest::gtest_main)
add_dependencies(ql_descriptor_manager_tests ql_descriptor_fixtures ql_builtin_assets)
target_compile_definitions(ql_descriptor_manager_tests PRIVATE ${descriptor_test_definitions})

if(NOT QL_TSAN)
  ql_add_test(ql_descriptor_tests LABEL model
    SOURCES
      DescriptorFixtures.cpp
      DescriptorUtilsTests.cpp
      BuiltInTableTests.cpp
      DescriptorSessionTests.cpp
      EmoteAssetTests.cpp
      GameItemTests.cpp
    DEPS ql_model_items ql_platform ql_test_support GTest::gtest_main)
  add_dependencies(ql_descriptor_tests ql_descriptor_fixtures ql_builtin_assets)
  target_compile_definitions(ql_descriptor_tests PRIVATE ${descriptor_test_definitions}
    QL_FLATC="$<TARGET_FILE:flatbuffers::flatc>"
    QL_PROTOCOL_SCHEMA_DIR="${QL_PROTOCOL_SCHEMA_DIR}")
endif()
