# libFuzzer targets (clang only, -DFOLVANE_FUZZ=ON): instrumented with AddressSanitizer and
# UndefinedBehaviorSanitizer, built into build/fuzz.

set(FOLVANE_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)

# folvane_fuzz_instrument(target ...): compiles the targets with coverage and sanitizers, so the
# fuzzer sees into them.
function(folvane_fuzz_instrument)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE ${FOLVANE_FUZZ_FLAGS})
  endforeach()
endfunction()

# folvane_add_fuzzer(NAME name SOURCES a.cpp ... LIBS lib ...)
function(folvane_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_compile_definitions(${F_NAME} PRIVATE
    FOLVANE_PDFIUM_PATH="${FOLVANE_PDFIUM_DIR}/libpdfium.so")
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()
