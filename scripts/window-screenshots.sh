#!/usr/bin/env bash
# Takes the README's pictures of the real window under Xvfb, on a screen exactly the window's
# size (1320x880, so the centred window fills it):
#   docs/folvane-window.png    the start page
#   docs/folvane-document.png  a corpus PDF opened from the command line, rendered by the engine
# Needs a build with the interface (scripts/build.sh); FOLVANE_BUILD_DIR picks another build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$here/${FOLVANE_BUILD_DIR:-build}/bin/folvane"
document="${1:-$here/../shared/corpus/026-latex-multicolumn/multicolumn.pdf}"
[ -x "$program" ] || { echo "window-screenshots: build the program first ($program)" >&2; exit 1; }
[ -f "$document" ] || { echo "window-screenshots: no such PDF: $document" >&2; exit 1; }
document="$(realpath "$document")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# shoot OUT.png [PDF]: starts the program with fresh data, waits until the interface has shown
# the window (and, with a PDF, until it has opened), then grabs the screen once it stays still.
cat >"$work/shoot.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
program="$1"; out="$2"; shift 2
data="$(mktemp -d)"
trace="$data/trace.txt"
APPDATA="$data" FOLVANE_SHELL_TRACE="$trace" "$program" "$@" >/dev/null 2>&1 &
pid=$!
wait_for() {  # wait_for PATTERN COUNT: until the trace has COUNT lines matching PATTERN
  for _ in $(seq 600); do
    [ "$(grep -c -- "$1" "$trace" 2>/dev/null || true)" -ge "$2" ] && return 0
    kill -0 "$pid" 2>/dev/null || { echo "window-screenshots: the program ended" >&2; return 1; }
    sleep 0.1
  done
  echo "window-screenshots: timed out waiting for '$1'" >&2
  return 1
}
wait_for "window shown by the interface" 1
# With a PDF: the reply that opened it names its path.
[ "$#" -gt 0 ] && wait_for "\"path\":\"$1\"" 1
# Then until the screen stops changing (page pictures arrive after the document opens).
import -window root "$data/last.png"
for _ in $(seq 30); do
  sleep 1
  import -window root "$data/now.png"
  [ "$(identify -format %# "$data/now.png")" = "$(identify -format %# "$data/last.png")" ] && break
  mv "$data/now.png" "$data/last.png"
done
convert "$data/last.png" -strip "$out"
kill "$pid"; wait "$pid" 2>/dev/null || true
rm -rf "$data"
EOF
chmod +x "$work/shoot.sh"

shoot() {
  xvfb-run -a -s "-screen 0 1320x880x24" dbus-run-session -- "$work/shoot.sh" "$program" "$@" 2>/dev/null
}
shoot "$here/docs/folvane-window.png"
shoot "$here/docs/folvane-document.png" "$document"
echo "window-screenshots: docs/folvane-window.png docs/folvane-document.png"
