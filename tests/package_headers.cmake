# The installed headers stand alone. Installs the door kit into a scratch prefix and compiles
# every installed header on its own, as the only line of a source file, against the installed
# include folder and nothing else: a header that needs another included before it, or that reaches
# into the game, the build tree or the source tree, fails here. The library's headers (pc, door,
# output, input) are compiled against a copy of the installed folder without main/, so none of them
# may reach into the start-up. The library's source folders are also searched for includes of the
# game or the start-up, .cpp files too.
#
# Variables: BUILD_DIR (the configured, built tree), SOURCE_DIR, CXX (the tree's compiler), WORK (a
# scratch folder this test owns).
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR SOURCE_DIR CXX WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_headers.cmake needs -D${var}=...")
  endif()
endforeach()
set(library_folders pc door output input)

# The library's own folders never include the game or the start-up.
set(reaching "")
foreach(folder ${library_folders})
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](game/|main/|wirefox/main/|\\.\\./)")
    foreach(line ${lines})
      file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
      string(APPEND reaching "  ${name}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(reaching)
  message(FATAL_ERROR "The door library includes the program's headers:\n${reaching}")
endif()

file(REMOVE_RECURSE ${WORK})
file(REAL_PATH ${SOURCE_DIR} source_real)
file(REAL_PATH ${BUILD_DIR} build_real)
set(prefix ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component door-kit
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${code}):\n${out}${err}")
endif()

# The library's headers alone, without main/.
set(library_root ${WORK}/library-only)
foreach(folder ${library_folders})
  file(COPY ${prefix}/include/wirefox/${folder} DESTINATION ${library_root}/wirefox)
endforeach()

# Compiles `header` ("pc/platform.h") alone against `root` and checks that every header of the
# kit it opened came from `root`. Appends a failure to `failures`.
function(check_header header root)
  string(MAKE_C_IDENTIFIER ${header} stem)
  set(source ${WORK}/sources/${stem}.cpp)
  file(WRITE ${source} "#include \"wirefox/${header}\"\n")
  # -H lists every header opened, one a line, on standard error.
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror -H -I${root} ${source}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problem "")
  if(NOT code EQUAL 0)
    string(REGEX REPLACE "(^|\n)\\.+ [^\n]*" "" err "${err}")
    set(problem "does not compile alone:\n${err}")
  else()
    string(REGEX MATCHALL "(^|\n)\\.+ [^\n]*" opened "${err}")
    foreach(line ${opened})
      string(REGEX REPLACE "^\n?\\.+ " "" path "${line}")
      file(REAL_PATH ${path} path)
      string(FIND "${path}" "${root}/" in_root)
      string(FIND "${path}" "${source_real}/" in_source)
      string(FIND "${path}" "${build_real}/" in_build)
      if(NOT in_root EQUAL 0 AND (path MATCHES "/wirefox/" OR in_source EQUAL 0 OR in_build EQUAL 0))
        string(APPEND problem "opens ${path}, outside ${root}\n")
      endif()
    endforeach()
  endif()
  if(problem)
    set(failures "${failures}wirefox/${header} ${problem}\n" PARENT_SCOPE)
  endif()
endfunction()

set(failures "")
set(count 0)
file(GLOB_RECURSE headers RELATIVE ${prefix}/include/wirefox ${prefix}/include/wirefox/*)
foreach(header ${headers})
  if(NOT header MATCHES "\\.h$")
    string(APPEND failures "wirefox/${header} is installed but is not a header\n")
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" folder ${header})
  if(folder IN_LIST library_folders)
    check_header(${header} ${library_root})
  else()
    check_header(${header} ${prefix}/include)
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count LESS 10)
  message(FATAL_ERROR "only ${count} headers installed under ${prefix}/include/wirefox")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${count} installed headers compile alone; the library's need nothing from main/")
