# Phone numbers through the phone-number library, with its data archive and
# the country names written at build time (tools/phonenumbers).
include(${PROJECT_SOURCE_DIR}/cmake/PhoneNumber.cmake)
find_package(libzip CONFIG REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
target_sources(ql_model_users PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LocaleData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhoneNumbersManager.cpp)
target_link_libraries(ql_model_users PRIVATE ql::phonenumber libzip::zip nlohmann_json::nlohmann_json)

# The shipped data: the archive the module unpacks at its first start and
# the country names of the languages the app ships (the language codes the
# lookup uses: en, pl, ar, pt).
set(QL_PHONENUMBERS_ARCHIVE ${PROJECT_BINARY_DIR}/data/phonenumbers/phonenumbers-lite.qlz CACHE INTERNAL "")
set(QL_LOCALE_DATA ${PROJECT_BINARY_DIR}/data/phonenumbers/LocaleData.json CACHE INTERNAL "")
add_custom_command(
  OUTPUT ${QL_PHONENUMBERS_ARCHIVE} ${QL_LOCALE_DATA}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/data/phonenumbers
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:ql_phonenumber_data> --archive ${QL_PHONENUMBERS_ARCHIVE}
          --locale-data ${QL_LOCALE_DATA} --languages en,pl,ar,pt
  DEPENDS ql_phonenumber_data
  COMMENT "Writing the phone-number data archive and the country names"
  VERBATIM)
add_custom_target(ql_phonenumber_assets DEPENDS ${QL_PHONENUMBERS_ARCHIVE} ${QL_LOCALE_DATA})
