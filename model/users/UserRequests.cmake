# Containers, favourites, the room indicator, invites, widgets, reports,
# moderation, a user's creations and renaming a character.
target_sources(ql_model_users PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UserRequests.cpp)
