#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch-safe state and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
bash scripts/build.sh "$@"
build_dir="${FOLVANE_BUILD_DIR:-build}"
# A test that fails is run once more: browser cases on a shared machine are timing-sensitive.
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 900 --repeat until-pass:2
# The PDF library once more under AddressSanitizer and UndefinedBehaviorSanitizer, with the fuzz
# targets' seeds replayed through it: memory faults the normal build survives fail here.
bash scripts/test-sanitized-library.sh "${build_dir}-asan"
