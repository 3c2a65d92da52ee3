# Runs the built door with command lines it must answer without starting: --help and --version on
# standard output with exit code 0, an unknown option on standard error with the usage and exit
# code 2. Nothing else may appear on standard output, which may be the caller's line.
function(run_door)
  execute_process(COMMAND "${PROGRAM}" ${ARGN}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(code "${code}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run_door(--help)
if(NOT code STREQUAL "0" OR NOT out MATCHES "^usage: wirefox \\[OPTIONS\\] CONFIG\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "--help: exit code ${code}, output [${out}], errors [${err}]")
endif()
foreach(option --drop-file --emulation --charset --telnet --log --node --screens --version)
  string(FIND "${out}" "${option}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "--help does not mention ${option}")
  endif()
endforeach()

run_door(--version)
if(NOT code STREQUAL "0" OR NOT out MATCHES "^wirefox [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "--version: exit code ${code}, output [${out}]")
endif()

run_door(--colour red wirefox.cfg)
set(expected "wirefox: unknown option '--colour'\nusage: wirefox [OPTIONS] CONFIG\n   or: wirefox [OPTIONS] --drop-file PATH|--local [CONFIG]\nTry 'wirefox --help' for the options.\n")
if(NOT code STREQUAL "2" OR NOT out STREQUAL "" OR NOT err STREQUAL expected)
  message(FATAL_ERROR "--colour: exit code ${code}, output [${out}], errors [${err}]")
endif()

run_door()
if(NOT code STREQUAL "2" OR NOT err MATCHES "^wirefox: no configuration file named\nusage:")
  message(FATAL_ERROR "no arguments: exit code ${code}, errors [${err}]")
endif()
message(STATUS "command line: help, version and usage errors as documented")
