#!/usr/bin/env bash
# check_dos_instructions.sh <ELF>...: the DOS programs run on a 386, so their code holds no
# instruction of a later processor (486: bswap, cmpxchg, xadd, invd, wbinvd, invlpg; Pentium and
# later: cpuid, rdtsc, rdmsr, wrmsr, cmpxchg8b, cmov, fcmov, fcomi, the MMX and SSE registers).
set -euo pipefail
status=0
for program in "$@"; do
  later=$(objdump -d -M i8086 -j .text "$program" |
          grep -E $'\t(bswap|cmpxchg|xadd|invd|wbinvd|invlpg|cpuid|rdtsc|rdmsr|wrmsr|cmpxchg8b|cmov[a-z]*|fcmov[a-z]*|f?u?comip?|sysenter|ud2)\\b|%[xy]?mm[0-9]' || true)
  if [[ -n "$later" ]]; then
    echo "$(basename "$program"): instructions a 386 lacks:"
    echo "$later" | head -n 20
    status=1
  else
    echo "$(basename "$program"): 386 instructions only"
  fi
done
exit $status
