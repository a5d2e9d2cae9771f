# A user's creations over the loopback main server: answers of the user
# service, so their fixtures are written against its schema.
function(ql_requests_creations_fixture name)
  add_custom_command(
    OUTPUT ${world_fixture_out}/${name}.bin
    COMMAND flatbuffers::flatc -b -I ${QL_PROTOCOL_SCHEMA_DIR} --root-type fbs.networking.socket.user.ServerContent
            -o ${world_fixture_out} ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs ${world_fixture_src}/${name}.json
    DEPENDS ${world_fixture_src}/${name}.json ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs
            ${QL_PROTOCOL_SCHEMA_DIR}/Models.fbs
    VERBATIM)
  set(world_fixture_outputs ${world_fixture_outputs} ${world_fixture_out}/${name}.bin PARENT_SCOPE)
endfunction()

foreach(answer creations creations_no_worlds creations_empty_worlds creations_no_rooms creations_no_items)
  ql_requests_creations_fixture(requests_${answer})
endforeach()
list(APPEND world_test_sources UserCreationsTests.cpp)
