# orvi_library(NAME [DEPS ...]): the static library of the current folder, from its *.cpp files
# (a program's main.cpp excluded). Headers are included from the source root:
# #include "common/ff_file.h".
function(orvi_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# orvi_program(NAME [DEPS ...]): one program of the suite, built from main.cpp of the current folder.
function(orvi_program name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# orvi_tests(NAME [LABELS ...] DEPS ... [SOURCES ...]): the GoogleTest executable of the current
# folder's tests/ sub-folder (or of the SOURCES given, relative to the folder). LABELS "parsers"
# and "threads" select it for the sanitizer builds. Every test executable links tests/support.
function(orvi_tests name)
  cmake_parse_arguments(ARG "" "" "LABELS;DEPS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} orvi_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORVI_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ORVI_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  # One value per property: a ';' inside a value does not survive test discovery, and an
  # empty LABELS would swallow the next property name.
  set(properties ENVIRONMENT "ORVI_FATAL_PAUSE_SCALE=0"
                 ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${name} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
  if(ORVI_SANITIZED_LABEL AND ORVI_SANITIZED_LABEL IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY ORVI_SANITIZED_TESTS ${name})
  endif()
endfunction()
