# Follows, friends and blocks; the user search, lookup and suggestions.
target_sources(ql_model_users PRIVATE
  SocialGraphSteps.cpp
  UserSearch.cpp
  UserSocialGraph.cpp)
