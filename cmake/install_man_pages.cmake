# Run by `cmake --install`: installs the manual pages (docs/*.6) into man6/, with the paths they
# name (FILES, EXAMPLES, SEE ALSO) made the installed ones. The pages in docs/ are written for a
# system install under /usr; here every /usr/share/ becomes the data root of the prefix given at
# install time (`--prefix P`, without DESTDIR), so that a pasted example works as it stands.
# WIREFOX_SOURCE_DIR, WIREFOX_DATAROOTDIR and WIREFOX_MANDIR are set by the install code before it.
foreach(dir_variable WIREFOX_DATAROOTDIR WIREFOX_MANDIR)
  if(IS_ABSOLUTE "${${dir_variable}}")
    set(${dir_variable}_FULL "${${dir_variable}}")
  else()
    set(${dir_variable}_FULL "${CMAKE_INSTALL_PREFIX}/${${dir_variable}}")
  endif()
endforeach()
# In roff a hyphen in a path is written \- (a plain - may become a typographic hyphen), and a
# backslash is \e.
string(REPLACE "\\" "\\e" data_root "${WIREFOX_DATAROOTDIR_FULL}")
string(REPLACE "-" "\\-" data_root "${data_root}")
file(GLOB pages "${WIREFOX_SOURCE_DIR}/docs/*.6")
foreach(page IN LISTS pages)
  get_filename_component(name "${page}" NAME)
  file(READ "${page}" text)
  string(REPLACE "/usr/share/" "${data_root}/" installed "${text}")
  set(target "$ENV{DESTDIR}${WIREFOX_MANDIR_FULL}/man6/${name}")
  message(STATUS "Installing: ${target}")
  file(CONFIGURE OUTPUT "${target}" CONTENT "${installed}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endforeach()
