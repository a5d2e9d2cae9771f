# Containers, favourites, the room indicator, invites, widgets, reports,
# moderation, a user's designed items and renaming a character.
target_sources(ql_model_users PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ExperienceInvite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GiftSent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserDesignedItems.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UserRequests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WidgetsConfiguration.cpp)
