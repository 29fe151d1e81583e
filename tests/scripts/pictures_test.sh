#!/usr/bin/env bash
# scripts/pictures, run on the programs of this build: four valid PNG pictures of the 80x25
# screen (800x500), each with the PC's colours in it, not a blank or one-colour frame.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# A sanitizer build's installer (megabytes) would not fit a floppy: the runs then carry a small
# stand-in that starts the built one.
installer=()
if (( $(stat -c %s "$1/install.exe") > 1457664 / 2 )); then
  printf '#!/bin/sh\nexec %q "$@"\n' "$1/install.exe" >"$out/stand-in"
  chmod +x "$out/stand-in"
  installer=(--installer "$out/stand-in")
fi
"$root/scripts/pictures" --build "$1" --out "$out" "${installer[@]}" >/dev/null
/usr/bin/python3 - "$out" <<'PY'
import os, sys
from PIL import Image
folder = sys.argv[1]
names = ["splitter-information", "installer-progress", "installer-resume", "installer-success"]
for name in names:
    path = os.path.join(folder, name + ".png")
    with Image.open(path) as image:
        image.verify()
    with Image.open(path) as image:
        assert image.format == "PNG" and image.size == (800, 500), (name, image.format, image.size)
        colours = image.convert("RGB").getcolors(1 << 16) or []
        assert len(colours) >= 8, (name, "too few colours", len(colours))
print("four pictures of 800x500")
PY
