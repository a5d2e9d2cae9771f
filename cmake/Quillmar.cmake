# Shared build rules: warnings, sanitizers and the two helpers every folder
# uses to declare its library and its test suite.

set(QL_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

if(QL_SANITIZE AND QL_TSAN)
  message(FATAL_ERROR "QL_SANITIZE and QL_TSAN cannot be combined")
endif()
if(QL_FUZZ AND (QL_SANITIZE OR QL_TSAN))
  message(FATAL_ERROR "QL_FUZZ is a build of its own: leave QL_SANITIZE and QL_TSAN off")
endif()
if(QL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QL_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Coverage for libFuzzer on every library; the runtime itself is linked only
  # into the targets. clang 14 cannot instrument coroutines for the function
  # check, so that one check of UBSan stays off.
  add_compile_options(-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# A suite's link with sanitizers and debug information holds about 2.5 GB.
# With a warm compiler cache the links all arrive at once, and one per core
# runs a small machine out of memory, so links share a pool sized to it.
set(QL_LINK_JOBS "" CACHE STRING "Links run at once (empty: one per 4 GB of memory)")
if(QL_LINK_JOBS)
  set(ql_link_jobs ${QL_LINK_JOBS})
else()
  cmake_host_system_information(RESULT ql_memory_mb QUERY TOTAL_PHYSICAL_MEMORY)
  math(EXPR ql_link_jobs "${ql_memory_mb} / 4096")
  if(ql_link_jobs LESS 1)
    set(ql_link_jobs 1)
  endif()
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS ql_link=${ql_link_jobs})
set(CMAKE_JOB_POOL_LINK ql_link)

# ql_add_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
function(ql_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${QL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# ql_add_test(<name> LABEL <label> SOURCES ... DEPS ...)
function(ql_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(QL_TSAN)
    # Built into every suite, so a plain ctest run knows them too.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TsanSuppressions.cpp)
  endif()
  target_compile_options(${name} PRIVATE ${QL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
endfunction()
