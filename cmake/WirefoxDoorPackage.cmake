# The door library as a kit other doors are built on: `cmake --install` puts its headers, its
# static libraries, a CMake package (WirefoxDoor) and pkg-config files under the prefix, so that a
# door author writes only
#   find_package(WirefoxDoor CONFIG REQUIRED)
#   target_link_libraries(mydoor WirefoxDoor::door)
# docs/door-library.md ("Using the installed kit") is the door author's side of this file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The names a door author links, the same in this tree as in the installed package.
set_target_properties(wirefox_pc PROPERTIES EXPORT_NAME platform)
set_target_properties(wirefox_door PROPERTIES EXPORT_NAME door)
set_target_properties(wirefox_pc_sim PROPERTIES EXPORT_NAME sim)
set_target_properties(wirefox_main PROPERTIES EXPORT_NAME startup)
add_library(WirefoxDoor::platform ALIAS wirefox_pc)
add_library(WirefoxDoor::door ALIAS wirefox_door)
add_library(WirefoxDoor::sim ALIAS wirefox_pc_sim)
add_library(WirefoxDoor::startup ALIAS wirefox_main)
# The headers are C++20 (defaulted comparison operators): a door that links the kit is compiled as
# C++20 or later, whatever its own default.
target_compile_features(wirefox_pc PUBLIC cxx_std_20)

set(WIREFOX_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/WirefoxDoor)

# Headers: every header of the library's folders and of the start-up, as
# <prefix>/include/wirefox/<folder>/<file>.h, the path a door author writes. main/program.h is the
# game's program (wirefox_program, not installed) and stays out.
foreach(folder pc door output input main)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wirefox/${folder}
    COMPONENT door-kit
    FILES_MATCHING PATTERN "*.h"
    PATTERN "program.h" EXCLUDE
    PATTERN "CMakeFiles" EXCLUDE)
endforeach()

# The static libraries and the targets file. Compile and link options that the build tree adds
# for itself (warnings, -Werror, the sanitizers, fuzzing) are directory options, not usage
# requirements, so none of them reaches a door built on the package.
install(TARGETS wirefox_pc wirefox_door wirefox_pc_sim wirefox_main
  EXPORT WirefoxDoorTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT door-kit)
install(EXPORT WirefoxDoorTargets
  NAMESPACE WirefoxDoor::
  FILE WirefoxDoorTargets.cmake
  DESTINATION ${WIREFOX_PACKAGE_DIR}
  COMPONENT door-kit)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/WirefoxDoorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/WirefoxDoorConfig.cmake
  INSTALL_DESTINATION ${WIREFOX_PACKAGE_DIR}
  NO_SET_AND_CHECK_MACRO NO_CHECK_REQUIRED_COMPONENTS_MACRO)
# While the version is 0.x the library's interface may change between minor versions: 0.1.x
# releases are interchangeable, 0.2 is not taken for 0.1.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/WirefoxDoorConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/WirefoxDoorConfig.cmake
              ${PROJECT_BINARY_DIR}/package/WirefoxDoorConfigVersion.cmake
  DESTINATION ${WIREFOX_PACKAGE_DIR}
  COMPONENT door-kit)

# pkg-config: wirefox-door (the library and the platform), wirefox-door-sim (the simulated
# platform, for tests) and wirefox-door-startup (configuration file, drop files, SetUpDoor). The
# prefix is found from the .pc file's own place, so an installed tree can be moved.
# The libraries are static, so ncurses goes on Libs (not Libs.private, which plain --libs leaves
# out), by name; its Cflags (feature macros) are needed only to build the platform library.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  # Folders given as absolute paths stay where they were given.
  set(WIREFOX_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(WIREFOX_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
  set(WIREFOX_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
else()
  file(RELATIVE_PATH to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" to_prefix "${to_prefix}")
  set(WIREFOX_PC_PREFIX "\${pcfiledir}/${to_prefix}")
  set(WIREFOX_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  set(WIREFOX_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(WIREFOX_NCURSESW QUIET ncursesw)
endif()
if(WIREFOX_NCURSESW_FOUND)
  list(TRANSFORM WIREFOX_NCURSESW_LIBRARIES PREPEND -l OUTPUT_VARIABLE WIREFOX_PC_CURSES_LIBS)
  list(JOIN WIREFOX_PC_CURSES_LIBS " " WIREFOX_PC_CURSES_LIBS)
else()
  set(WIREFOX_PC_CURSES_LIBS "-lncursesw -ltinfo")
endif()
foreach(pc wirefox-door wirefox-door-sim wirefox-door-startup)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/package/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${pc}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT door-kit)
endforeach()

if(WIREFOX_TESTS)
  enable_testing()
  # Every installed header compiles on its own from the installed include folder.
  add_test(NAME package.headers_stand_alone
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DCXX=${CMAKE_CXX_COMPILER} -DWORK=${PROJECT_BINARY_DIR}/package-headers
            -P ${PROJECT_SOURCE_DIR}/tests/package_headers.cmake)
  # The tests that run `cmake --install` on the build tree (it writes its manifest there) never run
  # at once: the install test also checks that nothing in the build tree changes while it runs.
  set_tests_properties(package.headers_stand_alone PROPERTIES TIMEOUT 180 LABELS package
                                                              RESOURCE_LOCK wirefox_build_install)

  # The example doors configured, built and tested against the installed package, outside this
  # tree, and a door built with pkg-config alone. A sanitizer build's libraries need the
  # sanitizers on the link line of the doors built on them: the test builds those with the same
  # options.
  set(WIREFOX_PACKAGE_TEST_EXAMPLES ${PROJECT_SOURCE_DIR}/examples/doors
      CACHE PATH "The example doors the package test builds against the installed package")
  list(JOIN WIREFOX_SANITIZE_FLAGS " " sanitize_flags)  # empty unless a sanitizer build
  add_test(NAME package.example_doors_from_the_outside
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DEXAMPLES=${WIREFOX_PACKAGE_TEST_EXAMPLES}
            -DTINY_DOOR=${PROJECT_SOURCE_DIR}/tests/package_tiny_door.cpp
            -DCXX=${CMAKE_CXX_COMPILER} -DBUILD_TYPE=$<CONFIG> -DCTEST=${CMAKE_CTEST_COMMAND}
            "-DSANITIZE_FLAGS=${sanitize_flags}"
            -P ${PROJECT_SOURCE_DIR}/tests/package_from_outside.cmake)
  set_tests_properties(package.example_doors_from_the_outside PROPERTIES
    TIMEOUT 180 LABELS package RESOURCE_LOCK wirefox_build_install
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
endif()
