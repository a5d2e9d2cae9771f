# The profile and social models.
list(APPEND user_test_sources ProfileModelTests.cpp)
