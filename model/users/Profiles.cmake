# Statuses, profiles, name badges and the labels that show them.
target_sources(ql_model_users PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CurrentRoom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UILabelExtensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserBadgeTexts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserNameBadgeExtensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserProfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserProfiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserStatus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserVoice.cpp)
target_link_libraries(ql_model_users PUBLIC ql_model_rooms)
