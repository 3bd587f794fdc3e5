#!/usr/bin/env bash
# Draws the program's icons from desktop/icons/folvane.svg (the interface's logo) into desktop/icons:
# one PNG per size the window icon and the icon theme use, the packaging names, and icon.ico.
# The outputs are kept in the repository; run this again after changing the drawing.
# Needs rsvg-convert (librsvg2-bin) and python3.
set -euo pipefail
icons="$(cd "$(dirname "${BASH_SOURCE[0]}")/../desktop/icons" && pwd)"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$icons/folvane.svg" --output "$icons/${size}x${size}.png"
done
cp "$icons/256x256.png" "$icons/128x128@2x.png"

# icon.ico: the window sizes, each entry a PNG (as every current reader accepts).
python3 - "$icons" <<'PY'
import struct, sys, pathlib
icons = pathlib.Path(sys.argv[1])
sizes = [16, 24, 32, 48, 64, 256]
images = [(icons / f"{s}x{s}.png").read_bytes() for s in sizes]
head = struct.pack("<HHH", 0, 1, len(sizes))
offset = len(head) + 16 * len(sizes)
entries = b""
for s, data in zip(sizes, images):
    side = 0 if s == 256 else s
    entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
(icons / "icon.ico").write_bytes(head + entries + b"".join(images))
PY
