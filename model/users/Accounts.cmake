target_sources(ql_model_users PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/UserAccounts.cpp)
