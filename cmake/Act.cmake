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
  set_property(GLOBAL APPEND PROPERTY ACT_TARGETS ${name})
endfunction()

function(act_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# act_test(<name> [DEPS <targets>...]): one GoogleTest binary from every .cpp in the folder.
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
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()
