include(CTest)
include(GoogleTest)

# folvane_add_test(NAME name SOURCES a_test.cpp ... LIBS lib ... [LABELS l ...])
# One GoogleTest program per call; its cases are registered with CTest one by one.
function(folvane_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    FOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    FOLVANE_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus"
    FOLVANE_PDFIUM_PATH="${FOLVANE_PDFIUM_DIR}/libpdfium.so")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()
