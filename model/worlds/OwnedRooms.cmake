# Rooms rented inside worlds, their bans and the products worlds sell.
target_sources(ql_model_worlds PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OwnedRoom.cpp)
