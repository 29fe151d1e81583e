#!/usr/bin/env bash
# scripts/floppies: a box of folders made into images and back is the same box, each image clean
# for fsck.fat; a floppy that cannot fit leaves the box as it was.
set -euo pipefail
export LC_ALL=C.UTF-8

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
fsck=$(command -v fsck.fat || echo /usr/sbin/fsck.fat)

box="$work/box"
mkdir -p "$box/disk001/JEUX" "$box/disk002"
head -c 1000000 /dev/urandom >"$box/disk001/BIG.000"
printf 'script' >"$box/disk001/INSTALL.TDX"
printf 'exe' >"$box/disk001/INSTALL.EXE"
chmod +x "$box/disk001/INSTALL.EXE"
printf 'save' >"$box/disk001/JEUX/SAVE.DAT"
head -c 300000 /dev/urandom >"$box/disk002/BIG.001"
cp -r "$box" "$work/before"

"$root/scripts/floppies" to-images "$box" >/dev/null
[[ -f "$box/disk001.img" && -f "$box/disk002.img" && ! -e "$box/disk001" ]] || fail "not a box of images: $(ls "$box")"
for image in "$box"/disk00[12].img; do "$fsck" -n "$image" >/dev/null || fail "$image is not clean"; done
listing=$("$root/scripts/floppies" list "$box/disk001.img")  # whole, so grep -q cannot cut the pipe short
grep -q "BIG      000   1000000" <<<"$listing" || fail "list does not show BIG.000"

"$root/scripts/floppies" to-folders "$box" >/dev/null
diff -r "$work/before" "$box" || fail "the box made back into folders differs"
[[ -x "$box/disk001/INSTALL.EXE" ]] || fail "install.exe cannot be started from the folder"

# 1.5 MB cannot go onto a 1.44 MB floppy: nothing changes.
head -c 1500000 /dev/urandom >"$box/disk002/BIG.002"
cp -r "$box" "$work/full"
if "$root/scripts/floppies" to-images "$box" 2>/dev/null; then fail "an overfull floppy was made into an image"; fi
diff -r "$work/full" "$box" || fail "a failed conversion changed the box"
echo "floppies: ok"
