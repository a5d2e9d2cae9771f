# The profile and social models beside the user manager.
target_sources(ql_model_users PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Pose.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SocialLink.cpp)
