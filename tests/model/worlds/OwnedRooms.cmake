# Rooms rented inside worlds: their models from hand-written listings.
ql_world_fixture(owned_rooms_listing ${world_socket}.GetWorldsResponse)
ql_world_fixture(owned_rooms_no_access ${world_socket}.GetWorldsResponse)
list(APPEND world_test_sources ${CMAKE_CURRENT_LIST_DIR}/OwnedRoomModelTests.cpp)
