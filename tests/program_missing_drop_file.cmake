# Runs the built door with a configuration whose drop file does not exist, and checks what the
# sysop and the BBS see: the error line on standard error with the path as the configuration gives it, nothing on
# standard output (which may be the caller's line), and exit code 1: the door did not run.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/wirefox.cfg" "Ada\r\nLovelace\r\n\r\n\r\n0\r\n\r\nNO\r\n/srv/bbs/node7/door.sys\r\n0\r\n0\r\n")
execute_process(COMMAND "${PROGRAM}" wirefox.cfg
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
set(expected "\nERROR: /srv/bbs/node7/door.sys not found or BBS type not recognized\n")
if(NOT code STREQUAL "1")
  message(FATAL_ERROR "exit code ${code}, expected 1")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "standard output was not empty: [${out}]")
endif()
if(NOT err STREQUAL expected)
  message(FATAL_ERROR "standard error was [${err}], expected [${expected}]")
endif()
message(STATUS "missing drop file: exit code 1, error line on standard error only")
