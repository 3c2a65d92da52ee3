# Run by `cmake --install`: writes share/wirefox/doorsys.cfg, the example configuration that reads
# the sample drop file, with the drop file's full installed path as item 8 (the one in examples/
# names node1/DOOR.SYS relative to the working directory). The path is the one the door will see:
# the install prefix given then (`--prefix P`) without DESTDIR; the file itself goes below DESTDIR
# when that is set. WIREFOX_SOURCE_DIR and WIREFOX_DATADIR are set by the install code before it.
if(IS_ABSOLUTE "${WIREFOX_DATADIR}")
  set(data "${WIREFOX_DATADIR}/wirefox")
else()
  set(data "${CMAKE_INSTALL_PREFIX}/${WIREFOX_DATADIR}/wirefox")
endif()
# file(READ) gives the lines without their CRs; they are written back with CR LF, as DOS software
# writes them and as the example has them.
file(READ "${WIREFOX_SOURCE_DIR}/examples/doorsys.cfg" config)
# Item 8 in double quotes, so that a comma in the path does not end it.
string(REPLACE "\nnode1/DOOR.SYS\n" "\n\"${data}/node1/DOOR.SYS\"\n" installed "${config}")
if(installed STREQUAL config)
  message(FATAL_ERROR "examples/doorsys.cfg no longer names node1/DOOR.SYS on a line of its own")
endif()
set(target "$ENV{DESTDIR}${data}/doorsys.cfg")
message(STATUS "Installing: ${target}")
file(CONFIGURE OUTPUT "${target}" CONTENT "${installed}" @ONLY NEWLINE_STYLE CRLF)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
