# Pinning objects to the profile.
target_sources(ql_model_users PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Pinning.cpp)
