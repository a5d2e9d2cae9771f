# Usernames and display names: the typing rules, the HTTP checks and the
# priced change over the loopback main server.
foreach(fixture IN ITEMS names_check_taken names_check_free names_display_unacceptable names_display_accepted
        names_suggested names_suggested_none)
  ql_user_fixture(${fixture} ${QL_PROTOCOL_SCHEMA_DIR}/Http.fbs fbs.networking.http.HTTPResponse)
endforeach()
foreach(fixture IN ITEMS names_info_both names_info_full_only names_info_none names_info_unknown_currency
        names_info_before_year_one names_info_after_year_9999 names_info_last_tick names_check_change_taken
        names_check_change_free names_changed_wallet names_changed_no_wallet names_descriptors_gem
        names_descriptors_none)
  ql_user_fixture(${fixture} ${QL_PROTOCOL_SCHEMA_DIR}/User.fbs fbs.networking.socket.user.ServerContent)
endforeach()
list(APPEND user_test_sources NameValidatorTests.cpp NamesTests.cpp)
