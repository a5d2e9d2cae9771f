# The account status and translation: sources of the users library.
target_sources(ql_model_users PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Translation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserAccountStatus.cpp)
