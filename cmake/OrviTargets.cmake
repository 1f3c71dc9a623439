# orvi_library(NAME [DEPS ...] [SUBFOLDERS ...]): the static library of the current folder, from its
# *.cpp files (a program's main.cpp excluded) and those of the sub-folders named. Headers are
# included from the source root: #include "common/ff/ff_file.h".
function(orvi_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBFOLDERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS ARG_SUBFOLDERS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES ORVI_FOLDER "${folder}")
  set_property(GLOBAL APPEND PROPERTY ORVI_LIBRARIES ${name})
endfunction()

# The file the layering test reads the libraries' link order from: one line per suite library,
# "name folder linked...", written once every folder is added (so later target_link_libraries
# calls count too). Links that are not suite libraries (Qt, curl, ...) are left out.
set(ORVI_LIBRARY_MAP ${PROJECT_BINARY_DIR}/orvi_libraries.txt)
function(orvi_write_library_map)
  get_property(libraries GLOBAL PROPERTY ORVI_LIBRARIES)
  set(text "")
  foreach(library IN LISTS libraries)
    get_target_property(folder ${library} ORVI_FOLDER)
    get_target_property(linked ${library} LINK_LIBRARIES)
    set(line "${library} ${folder}")
    foreach(other IN LISTS linked)
      if(other IN_LIST libraries)
        string(APPEND line " ${other}")
      endif()
    endforeach()
    string(APPEND text "${line}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${ORVI_LIBRARY_MAP} CONTENT "${text}")
endfunction()

# orvi_program(NAME [DEPS ...]): one program of the suite, built from main.cpp of the current folder.
function(orvi_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# ORVI_TEST_PCH=ON (CI turns it on): every test executable compiles GoogleTest's headers once, from
# one precompiled header shared by all of them, instead of once per test file, which is most of
# a test file's compile time.
option(ORVI_TEST_PCH "Precompile GoogleTest's headers for the test executables" OFF)

# Flags every test executable and the shared header's host compile with.
function(orvi_test_compile_options name)
  # Qt's targets add -fPIC after CMake's -fPIE for executables; giving every test executable the
  # same -fPIC keeps one precompiled header valid for Qt and non-Qt tests alike.
  target_compile_options(${name} PRIVATE -fPIC)
  # The test files are compiled without optimisation, which takes a third off their compile time
  # (most of a build's): the code they test, in the libraries, programs and tests/support, keeps
  # the build's optimisation.
  target_compile_options(${name} PRIVATE -O0)
  # GCC 12 warns on std::string concatenations of literals that cannot overflow (known false
  # positives of its array-bounds and string-operation passes at -O2); later compilers do not.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

function(orvi_use_test_pch name)
  if(NOT ORVI_TEST_PCH)
    return()
  endif()
  if(NOT TARGET orvi_test_pch)
    # The host of the shared header: a test executable with the same flags as every other.
    file(WRITE ${PROJECT_BINARY_DIR}/orvi_test_pch.cpp "int main() { return 0; }\n")
    add_executable(orvi_test_pch ${PROJECT_BINARY_DIR}/orvi_test_pch.cpp)
    target_link_libraries(orvi_test_pch PRIVATE GTest::gtest GTest::gmock)
    orvi_test_compile_options(orvi_test_pch)
    target_compile_definitions(orvi_test_pch PRIVATE
      ORVI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      ORVI_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    target_precompile_headers(orvi_test_pch PRIVATE
      <gtest/gtest.h> <filesystem> <fstream> <sstream> <string> <vector>)
  endif()
  target_precompile_headers(${name} REUSE_FROM orvi_test_pch)
endfunction()

# The test tiers, each with its own time-out (seconds) for one test:
# - unit: fast, in-process, no child processes or servers (the quick tier: ctest -L unit);
# - program: runs a program of the suite, a stand-in or a loopback server;
# - night: a whole capture, scheduler or controller night.
set(ORVI_TEST_TIERS unit program night)
set(ORVI_TIMEOUT_unit 60)
set(ORVI_TIMEOUT_program 300)
set(ORVI_TIMEOUT_night 900)

# The LABELS and TIMEOUT properties of a test of the tier. The sanitizer builds run many times
# slower; their time-outs stay those that scripts/test gives ctest.
function(orvi_tier_properties tier out)
  if(NOT tier IN_LIST ORVI_TEST_TIERS)
    message(FATAL_ERROR "Test tier '${tier}' is none of: ${ORVI_TEST_TIERS}")
  endif()
  set(properties LABELS ${tier})
  if(NOT ORVI_SANITIZE)
    list(APPEND properties TIMEOUT ${ORVI_TIMEOUT_${tier}})
  endif()
  set(${out} ${properties} PARENT_SCOPE)
endfunction()

# orvi_test_tier(TEST TIER): puts a test made by add_test in its tier, beside the labels it has; a
# longer time-out it sets itself stands.
function(orvi_test_tier test tier)
  orvi_tier_properties(${tier} properties)
  set_property(TEST ${test} APPEND PROPERTY LABELS ${tier})
  get_test_property(${test} TIMEOUT own)
  if(NOT ORVI_SANITIZE AND (NOT own OR own LESS ORVI_TIMEOUT_${tier}))
    set_property(TEST ${test} PROPERTY TIMEOUT ${ORVI_TIMEOUT_${tier}})
  endif()
endfunction()

# orvi_tests(NAME [TIER unit|program|night] [PROGRAM suite ...] [NIGHT suite ...] [LABELS ...]
#            [RESOURCE_LOCK lock] DEPS ... [SOURCES ...]):
# the GoogleTest executable of the current folder's tests/ sub-folder (or of the SOURCES given,
# relative to the folder). Its tests are of the TIER (unit when not given), except those of the
# test suites named after PROGRAM or NIGHT (GoogleTest patterns, e.g. CaptureSession), which are of
# that tier (a new suite falls in the TIER: name it there when it runs a program or a night).
# LABELS "parsers" and "threads" select it for the sanitizer builds. Every test executable links
# tests/support.
function(orvi_tests name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK;TIER" "LABELS;DEPS;SOURCES;PROGRAM;NIGHT" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIER)
    set(ARG_TIER unit)
  endif()
  string(TOUPPER ${ARG_TIER} key)
  if(ARG_${key})
    message(FATAL_ERROR "${name}: the suites after ${key} are of its TIER already")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} orvi_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORVI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVI_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  orvi_test_compile_options(${name})
  orvi_use_test_pch(${name})
  # One value per property: a ';' inside a value does not survive test discovery, and an
  # empty LABELS would swallow the next property name.
  set(properties ENVIRONMENT "ORVI_FATAL_PAUSE_SCALE=0"
                 ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  # Tests that must not run beside each other (a shared system resource) name one lock.
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  # One discovery per tier: the suites named for the program and night tiers, then the rest.
  set(others "")
  foreach(tier IN ITEMS program night)
    string(TOUPPER ${tier} key)
    if(ARG_${key})
      # A suite's own tests, and those of its instantiations ("Table/Suite.Name/case").
      list(TRANSFORM ARG_${key} REPLACE "^(.+)$" "\\1.*:*/\\1.*" OUTPUT_VARIABLE patterns)
      list(JOIN patterns ":" filter)
      string(APPEND others ":${filter}")
      _orvi_discover_tier(${name} ${tier} "${filter}" "${ARG_LABELS}" ${properties})
    endif()
  endforeach()
  if(others)
    string(SUBSTRING "${others}" 1 -1 others)
    set(others "-${others}")
  endif()
  _orvi_discover_tier(${name} ${ARG_TIER} "${others}" "${ARG_LABELS}" ${properties})
  if(ORVI_SANITIZED_LABEL AND ORVI_SANITIZED_LABEL IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY ORVI_SANITIZED_TESTS ${name})
  endif()
endfunction()

# The tests of the executable that the GoogleTest filter selects (all when empty), in the tier.
# Their labels (the tier and the sanitizer labels) and time-out are set by a file CTest reads
# after the discovered tests: a list value does not survive the discovery's properties.
function(_orvi_discover_tier name tier filter labels)
  set(arguments PROPERTIES ${ARGN} DISCOVERY_TIMEOUT 60 TEST_LIST ${name}_${tier}_TESTS)
  if(filter)
    list(APPEND arguments TEST_FILTER "${filter}")
  endif()
  gtest_discover_tests(${name} ${arguments})
  orvi_tier_properties(${tier} properties)
  list(REMOVE_AT properties 0 1)  # the tier's label, set with the others
  list(APPEND labels ${tier})
  list(JOIN properties " " properties)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${name}_${tier}_tier.cmake")
  file(WRITE "${file}"
    "foreach(test IN LISTS ${name}_${tier}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\" ${properties})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
