# The profile and social models beside the user manager, and the features
# of the signed-in user.
target_sources(ql_model_users PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FeatureManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FriendSuggestion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LeaveCrewResponse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MiniProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Pose.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProfileSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportReason.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SocialLink.cpp)
