# Containers, favourites, the room indicator, invites, widgets, reports,
# moderation, creations and renaming, over the loopback main server.
list(APPEND user_test_sources UserRequestsTests.cpp)
