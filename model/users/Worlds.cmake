# How the avatars' status indicators cross the room and world protocols.
target_sources(ql_model_users PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PlayerStatus.cpp)
