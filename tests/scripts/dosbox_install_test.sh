#!/usr/bin/env bash
# scripts/dosbox-install on a box of three images cut for DOS: Debian's DOSBox runs the DOS
# installer once per image, each run resuming where the last one stopped, and the file is rebuilt
# byte for byte. The person at the keyboard is played by the keys of a file: a stand-in for
# dosbox starts the real one headless with the installer's input taken from the run's key file.
set -euo pipefail
export LC_ALL=C.UTF-8

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export HOME="$work/home"
mkdir -p "$HOME" "$work/data" "$work/keys"
unset TRONSEK_DRIVE_A TRONSEK_DRIVE_C XDG_DATA_HOME

# Three floppies with the DOS installer on the first one (a set two images long would not show
# a run that both resumes and stops again).
head -c 3500000 /dev/urandom >"$work/data/big.bin"
(cd "$work/data" && printf 'Essai\r  \0\x86\0 \0\x86\0 \0' | TRONSEK_INSTALLER=dos TRONSEK_FLOPPIES_FORMAT=img \
   TRONSEK_FLOPPIES="$work/box" "$build/tronsek" big.bin >"$work/cut.out" 2>&1) || { cat "$work/cut.out"; fail "the cut failed"; }
[[ -f "$work/box/disk003.img" && ! -e "$work/box/disk004.img" ]] || fail "not a set of three images: $(ls "$work/box")"

# Escape at the prompt for the next floppy, then O (00: nothing more until the next key wait).
printf 'C:\\DEST\r\0\x1b\0O\0' >"$work/keys/K1.BIN"
printf '\r\0\x1b\0O\0' >"$work/keys/K2.BIN"
printf '\r\0\r\0' >"$work/keys/K3.BIN"
cat >"$work/dosbox" <<STANDIN
#!/usr/bin/env bash
n=\$(( \$(cat "$work/runs" 2>/dev/null || echo 0) + 1 ))
echo \$n >"$work/runs"
args=()
for a in "\$@"; do
  [[ "\$a" == install ]] && a="install <T:\\\\K\$n.BIN >T:\\\\O\$n.TXT"
  args+=("\$a")
done
exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 120 dosbox -c "mount t $work/keys" "\${args[@]}"
STANDIN
chmod +x "$work/dosbox"

DOSBOX="$work/dosbox" "$root/scripts/dosbox-install" "$work/box" 'C:\DEST' "$work/c" >"$work/install.out" 2>&1 ||
  { cat "$work/install.out"; fail "dosbox-install ended with $?"; }
[[ "$(cat "$work/runs")" == 3 ]] || fail "$(cat "$work/runs") DOSBox runs, not one per image"
grep -q "done" "$work/install.out" || { cat "$work/install.out"; fail "no end said"; }
rebuilt=$(find "$work/c" -ipath "$work/c/dest/big.bin")
cmp "$rebuilt" "$work/data/big.bin" || fail "the rebuilt file differs"
[[ -z "$(find "$work/c" -iname crash.crh)" ]] || fail "the backup record is left"
grep -qa "reconstruit avec succ" "$work/keys/O3.TXT" || fail "the last run did not end with the success screen"

# A destination that is not on C: is refused before DOSBox starts.
if DOSBOX=false "$root/scripts/dosbox-install" "$work/box" 'D:\DEST' "$work/c" 2>/dev/null; then fail "a destination on D: was taken"; fi
echo "dosbox-install: three runs rebuilt the file"
