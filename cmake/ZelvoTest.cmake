include(GoogleTest)

# The launcher of tests that need an X display and folders of their own.
set(ZELVO_RUN_ISOLATED ${PROJECT_SOURCE_DIR}/tests/support/run-isolated)

# Every test program labelled `unit`: what the sanitizer pass builds and runs.
add_custom_target(zelvo_unit_tests)

# zelvo_add_test(NAME name LABELS l1 [l2 ...] SOURCES a.cpp ... LIBS lib ... [TIMEOUT s]
#                [SCREEN] [ADB] [WAYLAND] [EMULATOR_PORTS] [COST c])
# A GoogleTest executable whose cases are registered one by one with ctest,
# each carrying all the given labels. Its main() is the sources' own (which
# calls zelvo::test::failOnWarnings()) or zelvo_test_main. Every case runs
# through tests/support/run-isolated, with home, settings, runtime and
# temporary folders of its own, so cases run side by side.
#   SCREEN: the cases show windows, read pixels, own the clipboard or send
#           input; ADB: they start adb servers or simulated phones. Such cases
#           also get an X display of their own. (Every adb server a test
#           starts listens on a free port of its own, and the test's simulated
#           phones announce themselves to that server alone, on ports outside
#           the 5555-5585 that a new server scans.)
#   WAYLAND: the cases run natively on a Wayland compositor of their own (a
#           headless weston) instead of an X display.
#   EMULATOR_PORTS: the cases start demo phones, which listen on the scanned
#           ports 5555-5585 as a developer's emulator does; any adb server
#           may attach them, so such cases never run alongside each other.
#   COST: how long a case takes relative to others; ctest starts the costly
#         ones first so a parallel run does not end on one long case.
function(zelvo_add_test)
  cmake_parse_arguments(T "SCREEN;ADB;WAYLAND;EMULATOR_PORTS" "NAME;TIMEOUT;COST" "LABELS;SOURCES;LIBS" ${ARGN})
  # The sanitizer build (ZELVO_UNIT_ONLY) builds only the unit tests.
  if(ZELVO_UNIT_ONLY AND NOT "unit" IN_LIST T_LABELS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if("unit" IN_LIST T_LABELS)
    add_dependencies(zelvo_unit_tests ${T_NAME})
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock zelvo_test_main zelvo_warnings)
  if(T_WAYLAND)
    set_target_properties(${T_NAME} PROPERTIES
      CROSSCOMPILING_EMULATOR "${ZELVO_RUN_ISOLATED};--wayland")
  elseif(T_SCREEN OR T_ADB OR T_EMULATOR_PORTS)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${ZELVO_RUN_ISOLATED}")
  else()
    set_target_properties(${T_NAME} PROPERTIES
      CROSSCOMPILING_EMULATOR "${ZELVO_RUN_ISOLATED};--no-display")
  endif()
  gtest_discover_tests(${T_NAME}
    TEST_LIST ${T_NAME}_TESTS
    PROPERTIES TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 30)
  # gtest_discover_tests cannot pass a list-valued property through, so the
  # labels are set by a script ctest includes after the discovered tests.
  set(extra "")
  if(T_COST)
    string(APPEND extra " COST ${T_COST}")
  endif()
  if(T_EMULATOR_PORTS)
    string(APPEND extra " RESOURCE_LOCK emulator_ports")
  endif()
  set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake")
  file(WRITE "${labels_script}"
    "if(${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\"${extra})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
endfunction()
