# Statuses, profiles, name badges and the labels that show them.
list(APPEND user_test_sources UserBadgeTests.cpp UserProfileTests.cpp UserStatusTests.cpp)
