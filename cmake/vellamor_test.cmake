# vellamor_test(<name> SOURCES <file>... LIBRARIES <target>... [GUI] [LABELS <label>...]
#               [TEST_PREFIX <prefix>] [PROPERTIES <name> <value>...]
#               [TIMEOUT <seconds>] [CASE_TIMEOUTS <case> <seconds>...])
#
# One GoogleTest binary and its cases as ctest tests. The cases are listed when ctest runs, not
# when the binary is built, so building runs nothing. The binary links the test-only engine
# (fault injection): its VELLAMOR_FAULT_INJECTION property makes ace32 pick it, also where ace32
# comes through another library such as the data set. GUI tests run on the offscreen platform
# and carry the label "gui"; every test also carries the names of the folders it is registered in
# as labels, but "tests": its layer's (engine, dataset, widgets, app) and a part's (run, cli). The
# target tests_<label> builds the binaries of a label (the sanitizer build of make test builds
# and runs only some). Each binary's cases have a temporary folder (TMPDIR) and a
# configuration place (XDG_CONFIG_HOME) of their own in the build folder, <name>.scratch/, so
# that Qt's temporary files and the file dialog's history (QtProject.conf) stay out of /tmp and
# the user's home.
#
# No case can hang: each has a time limit, TIMEOUT seconds (30 unless given), about ten times
# what the binary's slowest case takes on two busy cores or under wine, whichever is slower;
# CASE_TIMEOUTS gives the few cases that take far longer than the others their own (a case by
# its name in ctest, TEST_PREFIX included).
function(vellamor_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GUI" "TEST_PREFIX;TIMEOUT"
    "SOURCES;LIBRARIES;LABELS;PROPERTIES;CASE_TIMEOUTS")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 30)
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  set_target_properties(${name} PROPERTIES VELLAMOR_FAULT_INJECTION ON)
  if(VELLAMOR_PROFILE STREQUAL "USE")
    # The training does not run the tests; the options a profile brings (loop unrolling and
    # peeling among them) give g++ 12 false warnings in GoogleTest's templates.
    target_compile_options(${name} PRIVATE -fno-profile-use)
  endif()

  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
  string(REPLACE "/" ";" labels "${folder}")
  list(REMOVE_ITEM labels tests)
  list(APPEND labels ${arg_LABELS})
  set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}.scratch)
  set(environment TMPDIR=${scratch}/tmp XDG_CONFIG_HOME=${scratch}/config)
  if(arg_GUI)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    list(APPEND labels gui)
    list(APPEND environment QT_QPA_PLATFORM=offscreen)
  endif()
  foreach(label ${labels})
    if(NOT TARGET tests_${label})
      add_custom_target(tests_${label})
    endif()
    add_dependencies(tests_${label} ${name})
  endforeach()
  set(prefix)
  if(arg_TEST_PREFIX)
    set(prefix TEST_PREFIX ${arg_TEST_PREFIX})
  endif()
  gtest_discover_tests(${name} NO_PRETTY_VALUES
    ${prefix}
    PROPERTIES ${arg_PROPERTIES}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30)
  # Labels and environment are set once the cases are listed (in <name>_TESTS):
  # gtest_discover_tests would flatten a list-valued property. The scratch folders are made when
  # ctest starts, so that they are there however the build folder was cleaned.
  set(properties_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  set(case_timeouts)
  while(arg_CASE_TIMEOUTS)
    list(POP_FRONT arg_CASE_TIMEOUTS case seconds)
    string(APPEND case_timeouts
      "  list(FIND ${name}_TESTS \"${case}\" at)\n"
      "  if(at GREATER -1)\n"
      "    set_tests_properties(\"${case}\" PROPERTIES TIMEOUT ${seconds})\n"
      "  endif()\n")
  endwhile()
  file(WRITE ${properties_script}
    "file(MAKE_DIRECTORY \"${scratch}/tmp\" \"${scratch}/config\")\n"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\"\n"
    "                      ENVIRONMENT \"${environment}\" TIMEOUT ${arg_TIMEOUT})\n"
    "${case_timeouts}"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_script})
endfunction()
