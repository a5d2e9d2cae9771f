# The furniture, container, gift pack and background suites. Fixtures are
# hand-written JSON converted by flatc at build time.
if(NOT QL_TSAN)
  set(furniture_fixture_out ${CMAKE_CURRENT_BINARY_DIR}/furniture_fixtures)
  set(furniture_fixture_outputs)
  # ql_furniture_fixture(<name> <schema file> <root type>)
  function(ql_furniture_fixture name schema root)
    add_custom_command(
      OUTPUT ${furniture_fixture_out}/${name}.bin
      COMMAND flatbuffers::flatc -b -I ${QL_PROTOCOL_SCHEMA_DIR} --root-type ${root} -o ${furniture_fixture_out}
              ${schema} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/${name}.json
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/${name}.json ${schema} ${QL_PROTOCOL_SCHEMA_DIR}/Models.fbs
      VERBATIM)
    set(furniture_fixture_outputs ${furniture_fixture_outputs} ${furniture_fixture_out}/${name}.bin PARENT_SCOPE)
  endfunction()

  set(models_schema ${QL_PROTOCOL_SCHEMA_DIR}/Models.fbs)
  foreach(fixture IN ITEMS furniture_render_states furniture_states_aba)
    ql_furniture_fixture(${fixture} ${models_schema} fbs.furniture.FurnitureDescriptor)
  endforeach()
  ql_furniture_fixture(furniture_descriptors ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs
                       fbs.networking.socket.user.GetDescriptorsResponse)
  ql_furniture_fixture(furniture_inventory ${models_schema} fbs.user.Inventory)
  ql_furniture_fixture(container_items ${models_schema} fbs.container.ContainerDetails)
  add_custom_target(ql_furniture_fixtures DEPENDS ${furniture_fixture_outputs})

  ql_add_test(ql_furniture_tests LABEL model
    SOURCES
      FurnitureTests.cpp
      ContainerAndBackgroundTests.cpp
    DEPS ql_model_items GTest::gtest_main)
  add_dependencies(ql_furniture_tests ql_furniture_fixtures)
  target_compile_definitions(ql_furniture_tests PRIVATE
    QL_FURNITURE_FIXTURES_DIR="${furniture_fixture_out}")
endif()
