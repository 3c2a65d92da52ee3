# The door kit proven from the outside: installs the built tree into a scratch prefix outside the
# source tree, then
#  - checks the installed package files name nothing of this machine's build (the build and source
#    folders, the sanitizer and warning options, the path of ncurses);
#  - copies the example doors to the scratch folder, configures them against the prefix alone
#    (find_package(WirefoxDoor)), builds them and runs their tests;
#  - runs the hello door built so behind two BBS stand-ins, with Debian's telnet client as the
#    caller (tests/hello_behind_bbs_test.py);
#  - builds a small door with the compiler and pkg-config alone and runs it;
#  - builds the first door of docs/door-library.md as it stands there, with pkg-config alone,
#    and plays it behind the same stand-ins.
# The scratch folder is removed when everything passed and kept (its path is printed) otherwise.
#
# Variables: BUILD_DIR, SOURCE_DIR, EXAMPLES (the example doors' folder), TINY_DOOR (the small
# door's source), CXX and BUILD_TYPE (the tree's compiler and build type), CTEST, SANITIZE_FLAGS
# (the tree's sanitizer options, empty for a plain build: objects built with them need them on the
# link line of every program they go into).
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR SOURCE_DIR EXAMPLES TINY_DOOR CXX BUILD_TYPE CTEST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_from_outside.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT EXISTS ${EXAMPLES}/CMakeLists.txt)
  message(FATAL_ERROR "No example doors to build: ${EXAMPLES}/CMakeLists.txt is missing")
endif()
find_program(PKG_CONFIG pkg-config REQUIRED)

set(tmp /tmp)
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(tmp "$ENV{TMPDIR}")
endif()
string(RANDOM LENGTH 10 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 tag)
file(REAL_PATH ${tmp} tmp)
set(root ${tmp}/wirefox-package-${tag})
file(REAL_PATH ${SOURCE_DIR} source_real)
string(FIND "${root}/" "${source_real}/" inside)
if(inside EQUAL 0)
  message(FATAL_ERROR "The scratch folder ${root} would be inside the source tree; set TMPDIR elsewhere")
endif()
set(prefix ${root}/prefix)
separate_arguments(sanitize UNIX_COMMAND "${SANITIZE_FLAGS}")

function(fail text)
  message(FATAL_ERROR "${text}\n(the scratch folder ${root} is kept)")
endfunction()

# Runs one step; a step that fails ends the test with its output. Its standard output is left in
# `step_output`.
function(step name)
  cmake_parse_arguments(PARSE_ARGV 1 step "" "DIR" "COMMAND")
  if(NOT step_DIR)
    set(step_DIR ${root})
  endif()
  execute_process(COMMAND ${step_COMMAND} WORKING_DIRECTORY ${step_DIR}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    fail("${name} failed (${code}):\n${out}${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${root})
step("cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The package describes the kit, not this machine's build.
file(REAL_PATH ${BUILD_DIR} build_real)
file(GLOB package_files ${prefix}/lib/cmake/WirefoxDoor/*.cmake ${prefix}/lib/pkgconfig/wirefox-door*.pc)
list(LENGTH package_files count)
if(count LESS 6)
  fail("Expected the package's config, version and targets files and three .pc files, found: ${package_files}")
endif()
foreach(file ${package_files})
  file(READ ${file} text)
  set(unwanted ${build_real} ${source_real} ${BUILD_DIR} ${SOURCE_DIR})
  if(file MATCHES "Targets|\\.pc$")  # what a door's build takes from the package
    list(APPEND unwanted -fsanitize -Werror libncurses)
  endif()
  foreach(unwanted ${unwanted})
    string(FIND "${text}" "${unwanted}" at)
    if(NOT at EQUAL -1)
      fail("${file} contains \"${unwanted}\"")
    endif()
  endforeach()
endforeach()

# The example doors against the installed package alone.
get_filename_component(examples_name ${EXAMPLES} NAME)
file(COPY ${EXAMPLES} DESTINATION ${root}/src)
set(examples_build ${root}/build)
set(flags -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
if(SANITIZE_FLAGS)
  list(APPEND flags "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}")
endif()
step("Configuring the example doors" COMMAND ${CMAKE_COMMAND} -S ${root}/src/${examples_name} -B ${examples_build} ${flags})
# A kit built with the sanitizers says so when it is found, and only then.
string(FIND "${step_output}" "WirefoxDoor was built with the sanitizers" warned)
if(SANITIZE_FLAGS AND warned EQUAL -1)
  fail("The sanitizer build's package does not tell the door author it needs -fsanitize")
elseif(NOT SANITIZE_FLAGS AND NOT warned EQUAL -1)
  fail("A plain build's package claims to be built with the sanitizers")
endif()
file(STRINGS ${examples_build}/CMakeCache.txt found REGEX "^WirefoxDoor_DIR:")
string(REGEX REPLACE "^[^=]*=" "" found "${found}")
if(NOT found STREQUAL "${prefix}/lib/cmake/WirefoxDoor")
  fail("The example doors found WirefoxDoor in [${found}], not in ${prefix}")
endif()
step("Building the example doors" COMMAND ${CMAKE_COMMAND} --build ${examples_build} -j2)
step("The example doors' tests" COMMAND ${CTEST} --test-dir ${examples_build} --output-on-failure
     --no-tests=error --timeout 60 -j2)
string(REGEX MATCH "[0-9]+% tests passed, 0 tests failed out of [0-9]+" summary "${step_output}")

# The hello door built on the installed kit, behind a BBS: the caller's socket handed over in
# DOOR32.SYS, and a pseudo-terminal with --drop-file, Debian's telnet client as the caller.
find_program(PYTHON3 python3 REQUIRED)
step("The hello door behind a BBS" COMMAND ${PYTHON3} ${SOURCE_DIR}/tests/hello_behind_bbs_test.py
     hello ${examples_build}/hello/hello_door ${root}/src/${examples_name}/hello)
string(STRIP "${step_output}" behind_bbs)

# A door with the compiler and pkg-config alone.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
step("pkg-config" COMMAND ${PKG_CONFIG} --cflags --libs wirefox-door-startup wirefox-door-sim)
separate_arguments(pc_flags UNIX_COMMAND "${step_output}")
file(MAKE_DIRECTORY ${root}/tiny)
step("Building a door with pkg-config" DIR ${root}/tiny
     COMMAND ${CXX} -std=c++20 -Wall -Wextra ${sanitize} ${TINY_DOOR} ${pc_flags} -o tiny_door)
step("Running the door built with pkg-config" DIR ${root}/tiny COMMAND ${root}/tiny/tiny_door)
if(NOT step_output MATCHES "exit code 0, greeting shown")
  fail("The door built with pkg-config said: ${step_output}")
endif()

# The guide's first door (docs/door-library.md, its first C++ block) as it stands there, built
# with pkg-config alone, behind the same BBS stand-ins.
file(READ ${SOURCE_DIR}/docs/door-library.md guide)
string(FIND "${guide}" "```cpp\n" start)
if(start EQUAL -1)
  fail("docs/door-library.md has no C++ example")
endif()
math(EXPR start "${start} + 7")
string(SUBSTRING "${guide}" ${start} -1 rest)
string(FIND "${rest}" "```" end)
string(SUBSTRING "${rest}" 0 ${end} example)
file(MAKE_DIRECTORY ${root}/guide)
file(WRITE ${root}/guide/mydoor.cpp "${example}")
step("Building the guide's first door" DIR ${root}/guide
     COMMAND ${CXX} -std=c++20 -Wall -Wextra -Werror ${sanitize} mydoor.cpp ${pc_flags} -o mydoor)
step("The guide's first door behind a BBS" COMMAND ${PYTHON3}
     ${SOURCE_DIR}/tests/hello_behind_bbs_test.py guide ${root}/guide/mydoor)
string(STRIP "${step_output}" guide_door)

file(REMOVE_RECURSE ${root})
message(STATUS "Example doors from the installed package: ${summary}; a door built with pkg-config runs; ${behind_bbs}; ${guide_door}")
