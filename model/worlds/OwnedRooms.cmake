# Rooms rented inside worlds, their bans and the products worlds sell. The
# gold of a rent goes through the inventory, which the users library brings.
target_sources(ql_model_worlds PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OwnedRoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OwnedRoomBans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OwnedRooms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorldProduct.cpp)
