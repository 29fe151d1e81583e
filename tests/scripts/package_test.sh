#!/usr/bin/env bash
# The Debian package as scripts/package makes it: unpacked with dpkg-deb, its splitter cuts a
# file in a folder that holds no install.exe (it takes the installer installed beside it), the
# installer it put on the first floppy rebuilds the file, and both manuals render.
set -euo pipefail
export LC_ALL=C.UTF-8

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

TRONSEK_PACKAGE_DIR="$work/build" "$root/scripts/package" >"$work/package.out" 2>&1 ||
  { tail -20 "$work/package.out"; fail "scripts/package failed"; }
deb=$(ls "$work"/build/tronsek_*.deb)
dpkg-deb -x "$deb" "$work/unpacked"
for file in usr/bin/tronsek usr/lib/tronsek/install.exe usr/lib/tronsek/libtronsek_fat12.so usr/share/man/man1/tronsek.1.gz usr/share/man/man1/install.exe.1.gz \
            usr/lib/tronsek/dos/TRONSEK.EXE usr/lib/tronsek/dos/INSTALL.EXE usr/lib/tronsek/dosbox-install \
            usr/share/doc/tronsek/README.md usr/share/doc/tronsek/docs/linux.md usr/share/doc/tronsek/copyright \
            usr/share/doc/tronsek/changelog.gz; do
  [[ -f "$work/unpacked/$file" ]] || fail "the package lacks $file"
done
# Each producer's output is taken whole before it is searched: with pipefail, `grep -q` leaving early
# would fail the pipeline whenever the producer was still writing.
fields=$(dpkg-deb -f "$deb" Package Version Depends)
grep -q "^Package: tronsek" <<<"$fields" || fail "no package name"
# Debian's own checker: no error, and no warning that the packaging does not give a reason for
# (packaging/lintian-overrides). The changelog's latest entry is this version.
lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || { cat "$work/lintian.out"; fail "lintian finds fault with the package"; }
version=$(dpkg-deb -f "$deb" Version)
latest=$(zcat "$work/unpacked/usr/share/doc/tronsek/changelog.gz" | head -1)
[[ "$latest" == "tronsek ($version) "* ]] || fail "the changelog's latest entry is not $version: $latest"

# A file of two floppies, cut from its own folder, which holds no install.exe.
mkdir -p "$work/data" && head -c 2000000 /dev/urandom >"$work/data/big.bin"
export HOME="$work/home" TRONSEK_FLOPPIES="$work/box"
unset TRONSEK_DRIVE_A TRONSEK_DRIVE_C XDG_DATA_HOME
(cd "$work/data" && printf 'Essai\r  \0\x86\0 \0' | "$work/unpacked/usr/bin/tronsek" big.bin >"$work/cut.out" 2>&1) ||
  { cat "$work/cut.out"; fail "the unpacked splitter failed"; }
cmp "$work/box/disk001/install.exe" "$work/unpacked/usr/lib/tronsek/install.exe" ||
  fail "the first floppy does not hold the installed installer"
[[ ! -e "$work/data/install.exe" ]] || fail "an installer appeared beside the file"
# The scratch folder as drive D:, so the destination is a plain DOS path.
(cd "$work/box/disk001" && printf 'D:\\DEST\r\0\x86\0 \0 \0' | TRONSEK_DRIVE_D="$work" ./install.exe >"$work/join.out" 2>&1) ||
  { cat "$work/join.out"; fail "the installer from the floppy failed"; }
cmp "$work/DEST/big.bin" "$work/data/big.bin" || fail "the rebuilt file differs"

# The same file onto a box of FAT12 images for a DOS PC: the installed programs find their FAT12
# module, and the first floppy gets the DOS installer installed with them, as install.exe.
export TRONSEK_FLOPPIES="$work/images" TRONSEK_FLOPPIES_FORMAT=img
(cd "$work/data" && printf 'Essai\r  \0\x86\0 \0' | TRONSEK_INSTALLER=dos "$work/unpacked/usr/bin/tronsek" big.bin >"$work/cut-img.out" 2>&1) ||
  { cat "$work/cut-img.out"; fail "the unpacked splitter failed on a box of images"; }
[[ -f "$work/images/disk002.img" ]] || fail "no second image in the box"
MTOOLS_SKIP_CHECK=1 mcopy -n -i "$work/images/disk001.img" ::install.exe "$work/from-floppy.exe"
cmp "$work/from-floppy.exe" "$work/unpacked/usr/lib/tronsek/dos/INSTALL.EXE" || fail "the first image does not hold the DOS installer"
# The README's road from a box of images: the box's drive holds the last image after the cut, the
# floppy's install.exe is the DOS one; the installed installer, started on A: with floppy 1 put
# back in the drive, rebuilds the file (F12 for floppy 2).
(cd "$work" && printf 'D:\\DESTIMG\r\0\x86\0 \0 \0' | TRONSEK_DRIVE_D="$work" TRONSEK_IN_DRIVE=1 TRONSEK_CWD='A:\' \
   "$work/unpacked/usr/lib/tronsek/install.exe" >"$work/join-img.out" 2>&1) ||
  { tail -30 "$work/join-img.out"; fail "the installed installer failed on the box of images"; }
cmp "$work/DESTIMG/big.bin" "$work/data/big.bin" || fail "the file rebuilt from the images differs"
unset TRONSEK_FLOPPIES TRONSEK_FLOPPIES_FORMAT

# The packaged notes: every picture and page the README and the docs link to is there.
doc="$work/unpacked/usr/share/doc/tronsek"
for page in "$doc/README.md" "$doc"/docs/*.md; do
  while IFS= read -r target; do
    [[ -e "$(dirname "$page")/$target" ]] || fail "$(basename "$page") links to $target, which the package lacks"
  done < <(grep -o '](\(docs/\)\{0,1\}[A-Za-z0-9_./-]*\.\(png\|md\))' "$page" | sed 's/^](//; s/)$//')
done

# The manuals: no warning from the formatter, and their sections are there.
for page in tronsek.1.gz install.exe.1.gz; do
  out=$(man --warnings -l "$work/unpacked/usr/share/man/man1/$page" 2>&1 >/dev/null) || fail "man -l $page failed"
  [[ -z "$out" ]] || fail "man -l $page warns: $out"
  text=$(man -l "$work/unpacked/usr/share/man/man1/$page" 2>/dev/null)
  grep -q "EXIT STATUS" <<<"$text" || fail "$page has no exit codes"
done
echo "the package installs, its splitter finds its installer, the manuals render"
