# Usernames and display names: the typing rules, the checks and the priced
# change with its records.
target_sources(ql_model_users PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NameValidators.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UsernameChange.cpp)
