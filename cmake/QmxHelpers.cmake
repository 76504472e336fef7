# Compile options shared by every target of the project.
function(qmx_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(QMX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(QMX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QMX_BUILD_FUZZERS)
  # Every object carries the fuzzer's coverage hooks and both sanitizers, so
  # the fuzz targets see the library's branches and its memory errors.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-omit-frame-pointer -fno-sanitize-recover=all -gline-tables-only)
  add_link_options(-fsanitize=address,undefined)
endif()

# The sources of a subsystem folder: every .cc except the tests.
function(qmx_subsystem_sources out dir)
  file(GLOB all CONFIGURE_DEPENDS "${dir}/*.cc" "${dir}/internal/*.cc")
  list(FILTER all EXCLUDE REGEX "_test\\.cc$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One test executable per subsystem: every *_test.cc of the folder, linked
# once, with the shared helpers of qmx/testing.
function(qmx_add_subsystem_tests subsystem dir)
  if(NOT QMX_BUILD_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/*_test.cc" "${dir}/internal/*_test.cc")
  # Tests that need a display form their own program (see qmx/CMakeLists.txt).
  list(FILTER tests EXCLUDE REGEX "_gui_test\\.cc$")
  if(NOT tests)
    return()
  endif()
  set(target qmx_${subsystem}_test)
  add_executable(${target} ${tests})
  target_link_libraries(${target} PRIVATE qmxbasepack qmx_testing GTest::gmock GTest::gtest)
  qmx_set_warnings(${target})
  gtest_discover_tests(${target}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES LABELS ${subsystem}
    DISCOVERY_TIMEOUT 60)
endfunction()
