# What the loading screen shows and the room to offer again after a
# reconnection, with its typed setting.
target_sources(ql_model_worlds PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LoadingInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReconnectInfo.cpp)
