include(CTest)
include(GoogleTest)

set(FOLVANE_PRODUCER_PDF_DIR ${PROJECT_BINARY_DIR}/producer-pdfs)  # see `producer_pdfs` below

# In a sanitizer build every test program runs (its listing at build time included) with the
# options and suppressions of cmake/sanitizers; see the README's "Sanitizer builds".
set(FOLVANE_SANITIZER_DIR ${CMAKE_CURRENT_LIST_DIR}/sanitizers)
set(FOLVANE_TEST_ENV "")
if(FOLVANE_SANITIZE STREQUAL "address")
  # Stack use-after-return checking is on: MuPDF's longjmp out of fz_try leaves only its own
  # uninstrumented frames, and every suite passes with it. Should a longjmp ever confuse it,
  # detect_stack_use_after_return=0 turns it off.
  set(FOLVANE_TEST_ENV ${CMAKE_COMMAND} -E env
    "ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${FOLVANE_SANITIZER_DIR}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
elseif(FOLVANE_SANITIZE STREQUAL "thread")
  set(FOLVANE_TEST_ENV ${CMAKE_COMMAND} -E env
    "TSAN_OPTIONS=suppressions=${FOLVANE_SANITIZER_DIR}/tsan.supp:second_deadlock_stack=1:print_suppressions=0")
endif()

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
    FOLVANE_PRODUCER_PDF_DIR="${FOLVANE_PRODUCER_PDF_DIR}"
    FOLVANE_PDFIUM_PATH="${FOLVANE_PDFIUM_DIR}/libpdfium.so")
  set(launcher ${FOLVANE_TEST_ENV})
  if(T_DISPLAY)
    list(APPEND launcher xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session --)
  endif()
  if(launcher)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  endif()
  if(T_DISPLAY)
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
      PROPERTIES LABELS "${T_LABELS};display" RESOURCE_LOCK xvfb TIMEOUT 300)
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# folvane_add_fuzz_replay(NAME name SOURCES target.cpp ... LIBS lib ... INPUTS file-or-folder ...
#                         [EACH] [LABELS l ...])
# A libFuzzer target's own code built with a plain main (tools/fuzz-replay) that runs every input
# once, so that every build, the sanitizer builds above all, replays the target's seeds and kept
# findings. One CTest test for all inputs, or with EACH one test per input (name.file).
function(folvane_add_fuzz_replay)
  cmake_parse_arguments(R "EACH" "NAME" "SOURCES;LIBS;INPUTS;LABELS" ${ARGN})
  add_executable(${R_NAME} ${R_SOURCES} ${PROJECT_SOURCE_DIR}/tools/fuzz-replay/fuzz_replay_main.cpp)
  target_link_libraries(${R_NAME} PRIVATE ${R_LIBS})
  set_target_properties(${R_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_compile_definitions(${R_NAME} PRIVATE FOLVANE_PDFIUM_PATH="${FOLVANE_PDFIUM_DIR}/libpdfium.so")
  if(R_EACH)
    foreach(input ${R_INPUTS})
      get_filename_component(input_name ${input} NAME)
      add_test(NAME ${R_NAME}.${input_name} COMMAND ${FOLVANE_TEST_ENV} $<TARGET_FILE:${R_NAME}> ${input})
      set_tests_properties(${R_NAME}.${input_name} PROPERTIES LABELS "fuzz-replay;${R_LABELS}")
    endforeach()
  else()
    add_test(NAME ${R_NAME} COMMAND ${FOLVANE_TEST_ENV} $<TARGET_FILE:${R_NAME}> ${R_INPUTS})
    set_tests_properties(${R_NAME} PROPERTIES LABELS "fuzz-replay;${R_LABELS}")
  endif()
endfunction()

# folvane_add_benchmark(NAME name SOURCES a.cpp ... LIBS lib ... [ENGINE])
# A Google Benchmark program in build/bench; ENGINE: it loads the PDF library built beside it.
# Benchmarks are run by hand (docs/benchmarks.md), never by ctest.
function(folvane_add_benchmark)
  cmake_parse_arguments(B "ENGINE" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  target_compile_definitions(${B_NAME} PRIVATE
    FOLVANE_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus"
    FOLVANE_PDFIUM_PATH="${FOLVANE_PDFIUM_DIR}/libpdfium.so")
  if(B_ENGINE)
    add_dependencies(${B_NAME} pdfium)
  endif()
endfunction()

# PDFs made by real producers (cairo/Pango, Chromium, Ghostscript, groff, Tesseract,
# LibreOffice), made once per build into build/producer-pdfs by scripts/make-producer-pdfs.sh.
# Tests that read them depend on the `producer_pdfs` target and find the folder through
# FOLVANE_PRODUCER_PDF_DIR.
file(GLOB folvane_producer_sources CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/pdf-library/model/producers/*)
add_custom_command(
  OUTPUT ${FOLVANE_PRODUCER_PDF_DIR}/.made
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/make-producer-pdfs.sh ${FOLVANE_PRODUCER_PDF_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${FOLVANE_PRODUCER_PDF_DIR}/.made
  DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-producer-pdfs.sh ${folvane_producer_sources}
  COMMENT "Making PDFs with cairo/Pango, Chromium, Ghostscript, groff, Tesseract and LibreOffice"
  VERBATIM)
add_custom_target(producer_pdfs DEPENDS ${FOLVANE_PRODUCER_PDF_DIR}/.made)
