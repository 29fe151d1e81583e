#!/usr/bin/env bash
# The code both hosts build (common/, splitter/, installer/ and the platform interface in
# platform/) needs nothing of a hosted runtime and knows no host: every source compiles
# freestanding, without exceptions or RTTI (and as 16-bit 386 code when the compiler can), includes
# only header-only parts of the standard library and no host's folder, holds no conditional
# compilation, and its objects call nothing outside themselves but the platform interface, the
# mem* and strlen functions and the compiler's 64-bit division helpers.
#
#   check_freestanding.sh <c++ compiler> <source folder>
set -uo pipefail
compiler=$1
root=$2
cd "$root" || exit 2

# The standard headers allowed there: the freestanding ones and the header-only, constexpr parts
# of <algorithm>, <array> and <string_view>; <cstring> declares the mem* functions that every
# host's runtime has.
allowed='algorithm array bit climits compare concepts cstddef cstdint cstring initializer_list limits source_location string_view type_traits utility'

mapfile -t texts < <(find common splitter installer -name '*.h' -o -name '*.cpp' -o -name '*.inc' | sort
                     find platform -maxdepth 1 \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) | sort)
mapfile -t sources < <(printf '%s\n' "${texts[@]}" | grep '\.cpp$')
failed=0
complain() { echo "$1"; failed=1; }

for file in "${texts[@]}"; do
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      [[ " $allowed " == *" $header "* ]] || complain "$file:$number: <$header> needs a hosted runtime"
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"platform/(linux|dos)/ ]]; then
      complain "$file:$number: includes a host's own header: $text"
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)([^a-z]|$) ]]; then
      complain "$file:$number: conditional compilation (the code must be the same for every host): $text"
    fi
  done < <(grep -n '^[[:space:]]*#' "$file")
done

flags=(-std=c++20 -ffreestanding -fno-exceptions -fno-rtti -fno-pie -Oz -Wall -Wextra -Wpedantic -Wshadow -Wconversion
       -Wno-sign-conversion -Werror -I"$root" -DTRONSEK_AUTHOR='"a"' -DTRONSEK_EMAIL='"e"' -DTRONSEK_SOURCES='"s"')
if echo '#include <cstdint>' | "$compiler" -m16 -march=i386 -mno-sse -x c++ -fsyntax-only - 2>/dev/null; then
  flags+=(-m16 -march=i386 -mno-sse)
  echo "compiling ${#sources[@]} sources freestanding, as 16-bit 386 code"
else
  echo "compiling ${#sources[@]} sources freestanding (this compiler has no 16-bit mode here)"
fi
objects=$(mktemp -d)
trap 'rm -rf "$objects"' EXIT
export compiler objects
if ! printf '%s\n' "${sources[@]}" |
     xargs -P "$(nproc)" -I{} sh -c '"$compiler" "$@" -c "{}" -o "$objects/$(echo "{}" | tr / _).o" ||
                                     { echo "{}: does not compile freestanding"; exit 1; }' sh "${flags[@]}"; then
  failed=1
else
  # What the objects call and do not define themselves: only the host's side of the platform
  # interface (namespace platform) and what every host's runtime has.
  runtime='memcpy memmove memset memcmp memchr strlen __divdi3 __udivdi3 __moddi3 __umoddi3 __divmoddi4 __udivmoddi4'
  defined=$(nm --defined-only "$objects"/*.o | awk 'NF == 3 {print $3}' | sort -u)
  while IFS= read -r symbol; do
    [[ -z $symbol || $symbol == _ZN8platform* || $symbol == _ZNK8platform* || " $runtime " == *" $symbol "* ]] && continue
    grep -qxF -- "$symbol" <<<"$defined" && continue
    complain "calls $(echo "$symbol" | c++filt), which only a hosted runtime has"
  done < <(nm -u "$objects"/*.o | awk 'NF == 2 {print $2}' | sort -u)
fi

if (( failed )); then
  echo "the shared code depends on a host or on a hosted runtime"
  exit 1
fi
echo "the shared code is freestanding and host-independent"
