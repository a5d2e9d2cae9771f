# The profile and social models, and the features of the signed-in user.
ql_user_fixture(socialmodels_session_features ${QL_PROTOCOL_SCHEMA_DIR}/Models.fbs fbs.user.UserSessionMetadata)
list(APPEND user_test_sources
  FeatureManagerTests.cpp
  FriendSuggestionTests.cpp
  MiniProfileTests.cpp
  ProfileModelTests.cpp
  ReportModelTests.cpp)
