# The grab models' suites: fixtures of grabs, spins, odds and swap tables.
set(grab_models_schema ${QL_PROTOCOL_SCHEMA_DIR}/Models.fbs)
ql_shop_fixture(grabmodel_gacha ${grab_models_schema} fbs.shop.Gacha)
ql_shop_fixture(grabmodel_gacha_bare ${grab_models_schema} fbs.shop.Gacha)
set(grab_shop_schema ${QL_PROTOCOL_SCHEMA_DIR}/Shop.fbs)
ql_shop_fixture(grabmodel_spin ${grab_shop_schema} fbs.networking.socket.shop.SpinGachaResponseV2)
ql_shop_fixture(grabmodel_spin_no_gacha ${grab_shop_schema} fbs.networking.socket.shop.SpinGachaResponseV2)
ql_shop_fixture(grabmodel_odds ${grab_shop_schema} fbs.networking.socket.shop.GetGachaProbabilitiesResponse)
ql_shop_fixture(grabmodel_odds_no_item ${grab_shop_schema} fbs.networking.socket.shop.GetGachaProbabilitiesResponse)
ql_shop_fixture(grabmodel_swap ${grab_shop_schema} fbs.networking.socket.shop.GetGachaSwapRewardsResponse)
ql_shop_fixture(grabmodel_swap_none ${grab_shop_schema} fbs.networking.socket.shop.GetGachaSwapRewardsResponse)
ql_shop_fixture(grabmodel_get_gacha ${grab_shop_schema} fbs.networking.socket.shop.ServerContent)

list(APPEND shop_test_sources
  ${PROJECT_SOURCE_DIR}/tests/model/items/DescriptorFixtures.cpp
  GrabTestSupport.cpp
  GachaTests.cpp
  GachaAnswerTests.cpp
  OfferwallTests.cpp
  GrabSessionTests.cpp)
# One case per model runs against the loopback main server.
list(APPEND shop_test_deps ql_test_servers ql_platform)

# The grab suites run over the real descriptor manager and its built archive.
set_property(SOURCE ${PROJECT_SOURCE_DIR}/tests/model/items/DescriptorFixtures.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS
    QL_DESCRIPTOR_FIXTURES_DIR="${PROJECT_BINARY_DIR}/tests/model/items/fixtures"
    QL_BUILTIN_ARCHIVE="${QL_BUILTIN_ARCHIVE}")
if(NOT QL_TSAN)
  cmake_language(DEFER CALL add_dependencies ql_model_shop_tests ql_builtin_assets)
endif()
