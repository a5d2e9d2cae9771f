# A user's creations: a user-manager request whose answer holds world
# listings, so it is built with the world models.
target_sources(ql_model_worlds PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/UserCreations.cpp)
