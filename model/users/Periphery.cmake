target_sources(ql_model_users PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UserAccountStatus.cpp)
