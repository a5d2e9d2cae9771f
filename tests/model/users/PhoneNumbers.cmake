# Phone numbers over real archives in temporary folders, and the archive and
# country names the build ships.
find_package(libzip CONFIG REQUIRED)
list(APPEND user_test_sources PhoneNumbersTests.cpp)
list(APPEND user_test_deps libzip::zip)
if(NOT QL_TSAN)
  # The suite reads the shipped data where the build writes it; the test
  # target is defined after this file, so these run at the folder's end.
  cmake_language(DEFER CALL target_compile_definitions ql_model_users_tests PRIVATE
    QL_PHONENUMBERS_ARCHIVE="${QL_PHONENUMBERS_ARCHIVE}" QL_LOCALE_DATA="${QL_LOCALE_DATA}")
  cmake_language(DEFER CALL add_dependencies ql_model_users_tests ql_phonenumber_assets)
endif()
