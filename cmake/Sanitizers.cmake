# ORVI_SANITIZE=address,undefined or ORVI_SANITIZE=thread builds everything with that sanitizer.
# The test executables registered for it (label "parsers" for address/undefined, "threads"
# for thread) are gathered into the target `sanitized_tests`, so CI builds only what it runs.
set(ORVI_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")

if(ORVI_SANITIZE)
  add_compile_options(-fsanitize=${ORVI_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ORVI_SANITIZE})
  if(ORVI_SANITIZE MATCHES "thread")
    set(ORVI_SANITIZED_LABEL threads)
  else()
    set(ORVI_SANITIZED_LABEL parsers)
  endif()
endif()

# ORVI_FUZZ=ON (a clang build, see scripts/fuzz) builds the libFuzzer targets of tests/fuzz, and
# gives every library they call libFuzzer's coverage counters, so that the fuzzer sees which
# branches of the readers an input reaches, not only those of the targets' own files.
option(ORVI_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(ORVI_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

set_property(GLOBAL PROPERTY ORVI_SANITIZED_TESTS "")

function(orvi_finish_sanitized_target)
  get_property(targets GLOBAL PROPERTY ORVI_SANITIZED_TESTS)
  add_custom_target(sanitized_tests)
  if(targets)
    add_dependencies(sanitized_tests ${targets})
  endif()
endfunction()
