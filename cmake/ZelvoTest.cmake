include(GoogleTest)

# zelvo_add_test(NAME name LABELS l1 [l2 ...] SOURCES a.cpp ... LIBS lib ... [TIMEOUT s]
#                [SCREEN] [ADB])
# A GoogleTest executable whose cases are registered one by one with ctest,
# each carrying all the given labels. Its main() is the sources' own (which
# calls zelvo::test::failOnWarnings()) or zelvo_test_main.
#   SCREEN: the cases show windows and read pixels from the shared X screen.
#   ADB: the cases start adb servers or simulated phones. Every adb server
#        scans the emulator ports 5555-5585 when it starts and would attach
#        another test's simulated phones.
# Cases with the same flag never run alongside each other.
function(zelvo_add_test)
  cmake_parse_arguments(T "SCREEN;ADB" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
  # The sanitizer build (ZELVO_UNIT_ONLY) builds only the unit tests.
  if(ZELVO_UNIT_ONLY AND NOT "unit" IN_LIST T_LABELS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock zelvo_test_main zelvo_warnings)
  gtest_discover_tests(${T_NAME}
    TEST_LIST ${T_NAME}_TESTS
    PROPERTIES TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 30)
  # gtest_discover_tests cannot pass a list-valued property through, so the
  # labels are set by a script ctest includes after the discovered tests.
  set(locks "")
  if(T_SCREEN)
    list(APPEND locks screen)
  endif()
  if(T_ADB)
    list(APPEND locks emulator_ports)
  endif()
  set(extra "")
  if(locks)
    set(extra " RESOURCE_LOCK \"${locks}\"")
  endif()
  set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_labels.cmake")
  file(WRITE "${labels_script}"
    "if(${T_NAME}_TESTS)\n"
    "  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES LABELS \"${T_LABELS}\"${extra})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
endfunction()
