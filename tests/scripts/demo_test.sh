#!/usr/bin/env bash
# The two demo commands, run as the README prints them, headless, with the keys a user types,
# in a home folder whose name the installer's destination check would refuse.
set -euo pipefail
export LC_ALL=C.UTF-8

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export TRONSEK_BUILD_DIR=$1
# The build under test, as it is: rebuilding it here would relink the programs while the other
# tests of the suite run them.
export TRONSEK_DEMO_NO_BUILD=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/jean-luc durand"
mkdir -p "$HOME"
unset TRONSEK_DEMO_DIR TRONSEK_FLOPPIES TRONSEK_DRIVE_A TRONSEK_DRIVE_C TRONSEK_DRIVE_D XDG_DATA_HOME
demo="$HOME/tronsek-demo"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A sanitizer build's installer (megabytes) would take floppies of its own: the set then carries
# a small stand-in that starts the built one, so the same runs go through the sanitized installer.
if (( $(stat -c %s "$1/install.exe") > 1457664 / 2 )); then
  export TRONSEK_DEMO_INSTALLER="$work/install.exe"
  printf '#!/bin/sh\nexec %q "$@"\n' "$1/install.exe" >"$TRONSEK_DEMO_INSTALLER"
  chmod +x "$TRONSEK_DEMO_INSTALLER"
fi

# A name and Enter, a key to confirm, a key for floppy 1, then F12 and a key for each next one.
printf 'DEMO\r  \0\x86\0 \0\x86\0 \0' | "$root/scripts/demo" >"$work/split.out" 2>&1 ||
  { cat "$work/split.out"; fail "scripts/demo ended with $?"; }
for disk in disk001 disk002 disk003; do
  [[ -d "$demo/floppies/$disk" ]] || fail "no $disk in the demo box"
done

printf 'D:\\INSTALLE\r\0\x86\0 \0\x86\0 \0 \0' | "$root/scripts/demo" install >"$work/install.out" 2>&1 ||
  { cat "$work/install.out"; fail "scripts/demo install ended with $?"; }
cmp "$demo/installe/archive.dat" "$demo/source/archive.dat" || fail "the rebuilt file differs"
grep -q "is the same as the sample file" "$work/install.out" || { cat "$work/install.out"; fail "no verdict"; }

# The user's own floppy box is left alone, and every line the demo prints fits 80 columns.
[[ ! -e "$HOME/.local/share/tronsek" ]] || fail "the demo touched the user's floppy box"
for out in "$work/split.out" "$work/install.out"; do
  # The programs' final screens are 80 columns of UTF-8: count characters, not bytes.
  while IFS= read -r line; do
    (( ${#line} <= 80 )) ||
      fail "a line wider than 80 columns in $(basename "$out"): $line"
  done <"$out"
done
echo "both demo commands work as printed"
