# The account status over the loopback main server.
ql_user_fixture(periphery_status_required ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
ql_user_fixture(periphery_status_event_required ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
ql_user_fixture(periphery_status_event_completed ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
ql_user_fixture(periphery_verify_age_url ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
list(APPEND user_test_sources AccountStatusTests.cpp)
