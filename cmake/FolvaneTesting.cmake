include(CTest)
include(GoogleTest)

# folvane_add_test(NAME name SOURCES a_test.cpp ... LIBS lib ... [LABELS l ...] [DISPLAY])
# One GoogleTest program per call; its cases are registered with CTest one by one.
# DISPLAY: each case runs under xvfb-run -a dbus-run-session (one at a time: xvfb-run -a
# picks its display number racily).
function(folvane_add_test)
  cmake_parse_arguments(T "DISPLAY" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    FOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    FOLVANE_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus"
    FOLVANE_PDFIUM_PATH="${FOLVANE_PDFIUM_DIR}/libpdfium.so")
  if(T_DISPLAY)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR
      "xvfb-run;-a;-s;-screen 0 1600x1000x24;dbus-run-session;--")
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES LABELS "${T_LABELS};display" RESOURCE_LOCK xvfb TIMEOUT 300)
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
