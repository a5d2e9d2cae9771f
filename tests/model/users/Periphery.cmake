# The account status and translation over the loopback main server.
ql_user_fixture(periphery_status_required ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
ql_user_fixture(periphery_status_event_required ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
ql_user_fixture(periphery_status_event_completed ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
ql_user_fixture(periphery_verify_age_url ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
ql_user_fixture(periphery_translation ${QL_PROTOCOL_SCHEMA_DIR}/Feed.fbs fbs.networking.socket.feed.ServerContent)
ql_user_fixture(periphery_translation_empty ${QL_PROTOCOL_SCHEMA_DIR}/Feed.fbs fbs.networking.socket.feed.ServerContent)
list(APPEND user_test_sources AccountStatusTests.cpp TranslationTests.cpp)
