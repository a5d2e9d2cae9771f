# What the loading screen shows and the room offered again after a
# reconnection, kept in a real settings file across engine runs.
ql_world_fixture(loading_profiles ${world_socket}.GetFollowedWorldsResponseV2)
list(APPEND world_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/LoadingInfoTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReconnectInfoTests.cpp)
