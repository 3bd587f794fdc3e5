#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on a fresh Debian 12 machine.
# Safe to run again: packages that are already installed are skipped.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake pkg-config ninja-build clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmupdf-dev libmujs-dev libgumbo-dev libjbig2dec0-dev libopenjp2-7-dev
  libharfbuzz-dev libfreetype-dev libfontconfig-dev libicu-dev
  libwebkit2gtk-4.1-dev libgtk-3-dev libsoup-3.0-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-eng
  nlohmann-json3-dev libspdlog-dev libfmt-dev libcurl4-openssl-dev libbrotli-dev zlib1g-dev
  libpng-dev libjpeg-dev libwebp-dev libtiff-dev libgif-dev libstb-dev libexif-dev
  xvfb xauth dbus dbus-x11 x11-utils imagemagick libxtst-dev librsvg2-bin desktop-file-utils libglib2.0-dev-bin
  fonts-dejavu fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-urw-base35
  fonts-dancingscript fonts-kaushanscript fonts-dkg-handwriting fonts-lmodern
  qpdf poppler-utils mupdf-tools valgrind
  chromium
  ghostscript groff tesseract-ocr pango1.0-tools
  python3-gi python3-gi-cairo python3-cairo gir1.2-pango-1.0
  libreoffice-writer-nogui
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The machine may carry its own Node.js (with npm); only a machine without one gets Debian's.
command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The interface's locked tools (Vite 6, Vitest 3, playwright-core 1.61) run on Node 18.19 and later
# 18s (Debian 12's own), 20, and 22 or newer; stop here with the reason rather than later in the build.
node_version="$(node -p 'process.versions.node' 2>/dev/null || echo none)"
IFS=. read -r node_major node_minor _ <<<"$node_version.0.0"
if ! { [ "$node_major" = 18 ] && [ "$node_minor" -ge 19 ]; } &&
   ! { [ "$node_major" -eq 20 ] 2>/dev/null || [ "$node_major" -ge 22 ] 2>/dev/null; }; then
  echo "setup: the interface needs Node.js 18 (18.19 or later), 20, or 22 and later;" \
       "$(command -v node || echo node) is $node_version." >&2
  echo "setup: install Debian's nodejs and npm (apt-get install nodejs npm), or put such a Node first on PATH." >&2
  exit 1
fi

# npm packages, wherever the project keeps a lock file.
while IFS= read -r lock; do
  dir="$(dirname "$lock")"
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "setup: npm ci in ${dir#"$here"/}"
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
done < <(find "$here" -name package-lock.json -not -path '*/node_modules/*' 2>/dev/null)
