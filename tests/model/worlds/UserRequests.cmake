# A user's creations over the loopback main server: answers of the user
# service, so their fixtures are written against its schema.
macro(ql_requests_creations_fixture name)
  ql_flatc_fixture(world ${name} ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
endmacro()

foreach(answer creations creations_no_worlds creations_empty_worlds creations_no_rooms creations_no_items)
  ql_requests_creations_fixture(requests_${answer})
endforeach()
list(APPEND world_test_sources UserCreationsTests.cpp)
