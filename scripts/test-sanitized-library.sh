#!/usr/bin/env bash
# The PDF library and its tests built again with AddressSanitizer and UndefinedBehaviorSanitizer,
# in a build folder of their own (README, "Sanitizer builds"), and run with the sanitizer options
# of cmake/FolvaneTesting.cmake; the fuzz targets' seeds and kept findings are replayed through
# that build. A sanitizer finding ends its test process with an error, so it fails this script.
#
#   scripts/test-sanitized-library.sh [BUILD_DIR]      (default build-asan)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
build_dir="${1:-build-asan}"
cmake -S . -B "$build_dir" -G Ninja -DFOLVANE_SANITIZE=address -DFOLVANE_BUILD_UI=OFF
# Only the library, its tests and the replays, not the whole program again.
cmake --build "$build_dir" --parallel "$(nproc)" --target \
  pdfium pdf_library_tests pdf_library_core_tests pdf_model_tests pdf_model_api_tests \
  content_fuzz_replay document_fuzz_replay
# No second try here: a finding that shows only sometimes is still a finding.
ctest --test-dir "$build_dir" -L "pdf-library|fuzz-replay" --output-on-failure --parallel "$(nproc)" --timeout 900
