# Shared compile settings and a helper that turns a layer folder into a library target.
add_library(vq_options INTERFACE)
target_include_directories(vq_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(vq_options INTERFACE -Wall -Wextra -Wpedantic)
# What every program's --version prints.
target_compile_definitions(vq_options INTERFACE VQ_VERSION="${PROJECT_VERSION}")
if(VQ_WERROR)
  target_compile_options(vq_options INTERFACE -Werror)
endif()
if(VQ_SANITIZE)
  target_compile_options(vq_options INTERFACE -fsanitize=${VQ_SANITIZE} -fno-omit-frame-pointer
                                               -fno-sanitize-recover=all)
  target_link_options(vq_options INTERFACE -fsanitize=${VQ_SANITIZE})
endif()
if(VQ_FUZZ)
  # Coverage feedback from the libraries the fuzzers drive, not only from the fuzz programs.
  target_compile_options(vq_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
find_package(Threads REQUIRED)
target_link_libraries(vq_options INTERFACE Threads::Threads)

# vq_layer(<target> DEPS <targets...>): every .cpp directly in the current folder.
function(vq_layer target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_link_libraries(${target} PUBLIC vq_options ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE vq_options ${ARG_DEPS})
  endif()
endfunction()

# The test programs' own code is compiled for debugging (-Og keeps -g's information usable), not
# for speed: it runs little, and -O2 -g made its compilation two thirds of a build. The code under
# test keeps the build type's flags.
function(vq_test_flags target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
endfunction()

# vq_test(<name> DIR <folder> DEPS <targets...>): one GoogleTest program per test folder.
function(vq_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;ENV" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  vq_test_flags(${name})
  target_link_libraries(${name} PRIVATE vq_options ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VQ_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  # The ctest names are the test names: every parameter has a name of its own (a name generator),
  # so the printed value (for a struct, its bytes) is not appended to it.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "${ARG_ENV}")
endfunction()
