# Pinning over the loopback main server.
foreach(fixture IN ITEMS pinref_pinned_emotes pinref_pinned_posts pinref_pin_done)
  ql_user_fixture(${fixture} ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
endforeach()
list(APPEND user_test_sources PinningTests.cpp)
