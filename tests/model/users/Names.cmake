# Usernames and display names: the typing rules, the HTTP checks and the
# priced change over the loopback main server.
list(APPEND user_test_sources NameValidatorTests.cpp)
