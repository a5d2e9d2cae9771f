# The grab models' suites: fixtures of grabs, spins, odds and swap tables.
set(grab_models_schema ${QL_PROTOCOL_SCHEMA_DIR}/Models.fbs)
ql_shop_fixture(grabmodel_gacha ${grab_models_schema} fbs.shop.Gacha)
ql_shop_fixture(grabmodel_gacha_bare ${grab_models_schema} fbs.shop.Gacha)

list(APPEND shop_test_sources
  ${PROJECT_SOURCE_DIR}/tests/model/items/DescriptorFixtures.cpp
  GrabTestSupport.cpp
  GachaTests.cpp)

# The grab suites run over the real descriptor manager and its built archive.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/tests/model/items/DescriptorFixtures.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS
    QL_DESCRIPTOR_FIXTURES_DIR="${PROJECT_BINARY_DIR}/tests/model/items/fixtures"
    QL_BUILTIN_ARCHIVE="${QL_BUILTIN_ARCHIVE}")
if(NOT QL_TSAN)
  cmake_language(DEFER CALL add_dependencies ql_model_shop_tests ql_builtin_assets)
endif()
