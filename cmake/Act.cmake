# act_library(<name> [DEPS <targets>...]); <name> is the folder below src/ with "/" as "_".
# One static library per source folder; every .cpp/.h below the folder (not in sub-libraries)
# belongs to it, so adding a file needs no CMake edit.
function(act_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  act_warnings(${name})
  act_unity(${name})
  set_property(GLOBAL APPEND PROPERTY ACT_TARGETS ${name})
endfunction()

function(act_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Qt and GoogleTest headers cost seconds per file: compiling the files of a target in batches parses
# them once per batch, which more than halves a clean build. File-local names must therefore be
# unique within their folder. ACT_UNITY_BATCH=0 puts a whole target in one file.
set(ACT_UNITY ON CACHE BOOL "Compile the files of each target in batches")
set(ACT_UNITY_BATCH 16 CACHE STRING "Files per batch")
function(act_unity target)
  if(ACT_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ACT_UNITY_BATCH})
    # GCC takes the batched .cpp files for headers and warns about their file-local test fixtures.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# act_test(<name> [DEPS <targets>...]): one GoogleTest binary from every .cpp in the folder. Each of its
# tests is a ctest entry of its own unless ACT_TEST_SHARDS is set.
set(ACT_TEST_SHARDS 0 CACHE STRING "Slices each test binary is run in by ctest (0: one ctest entry per test)")
function(act_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ACT_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ACT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  act_warnings(${name})
  act_unity(${name})
  if(ACT_TEST_SHARDS GREATER 0)
    # A test process costs a tenth of a second before its first test; thousands of them are minutes of a
    # two-core machine, so a whole run takes each binary in a few slices instead.
    math(EXPR last "${ACT_TEST_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}.slice${i} COMMAND ${name})
      set_tests_properties(${name}.slice${i} PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ACT_TEST_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  else()
    gtest_discover_tests(${name}
      TEST_PREFIX "${name}."
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      # Listing a binary's tests takes a moment alone and far longer on a machine busy with the whole build.
      DISCOVERY_TIMEOUT 300)
  endif()
endfunction()

# Runs the tests matching the gtest `filter` (named `what` in ctest) once more on each screen the program is used on: a 1366x768 laptop, a
# 1024x600 netbook, and the laptop at desktop scales of 125% and 150% (a 910x512 screen in the window's pixels).
function(act_screen_tests name what filter)
  set(screens "1366x768" "1024x600" "1366x768" "1366x768")
  set(scales "1" "1" "1.25" "1.5")
  foreach(i RANGE 3)
    list(GET screens ${i} screen)
    list(GET scales ${i} scale)
    set(label "${screen}")
    if(NOT scale STREQUAL "1")
      set(label "${screen}x${scale}")
    endif()
    add_test(NAME ${name}.${what}On${label} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${name}.${what}On${label} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/fixtures/screen-${screen}.json;QT_SCALE_FACTOR=${scale}")
  endforeach()
endfunction()
