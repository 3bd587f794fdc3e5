#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the given PDF paths.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
bash scripts/build.sh
exec "$here/build/bin/folvane" "$@"
