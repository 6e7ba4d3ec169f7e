#!/usr/bin/env bash
# Checks that every C++ source and header of the tree is formatted as
# .clang-format says, and lists the ones that are not (exit status 1).
#   bash scripts/check-format.sh [FILE...]        check (default: the whole tree)
#   bash scripts/check-format.sh --fix [FILE...]  format them in place
# The tree is the files git knows of, new ones not yet added included, so a
# build folder never counts. clang-format 19 exactly: other versions lay out
# the same code differently ($CLANG_FORMAT names another binary of it).
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [ "${1:-}" = --fix ]; then
  fix=1
  shift
fi

format="${CLANG_FORMAT:-clang-format-19}"
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format not found (Debian package clang-format-19; scripts/deps.sh installs it)" >&2
  exit 2
fi
version=$("$format" --version)
if ! [[ $version =~ version\ 19\. ]]; then
  echo "check-format: $format is not clang-format 19: $version" >&2
  exit 2
fi

sources=('*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.hxx' '*.inc')
if [ $# -gt 0 ]; then
  files=("$@")
  for f in "${files[@]}"; do
    [ -f "$f" ] || { echo "check-format: no file $f" >&2; exit 2; }
  done
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Less the ones deleted but not yet removed from git.
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- "${sources[@]}" |
    while IFS= read -r f; do [ ! -f "$f" ] || echo "$f"; done)
else
  # A tree without git (an unpacked source archive): every source outside
  # build folders and hidden ones.
  names=()
  for s in "${sources[@]}"; do names+=(-o -name "$s"); done
  mapfile -t files < <(find . \( -name 'build*' -o -name out -o -name '.?*' \) -prune \
    -o -type f \( "${names[@]:1}" \) -print | sed 's|^\./||' | sort)
fi

if [ "$fix" = 1 ]; then
  [ ${#files[@]} -eq 0 ] || "$format" -i --style=file "${files[@]}"
  exit 0
fi

# --dry-run -Werror fails on a file that formatting would change.
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -r -n 16 -P "$(nproc)" bash -c \
  'for f; do "$0" --style=file --dry-run -Werror --ferror-limit=1 "$f" >/dev/null 2>&1 || echo "$f"; done' \
  "$format" | sort)
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "check-format: ${#files[@]} files formatted as .clang-format says"
  exit 0
fi

echo "check-format: ${#unformatted[@]} of ${#files[@]} files are not formatted as .clang-format says:" >&2
printf '  %s\n' "${unformatted[@]}" >&2
echo "The first one would change so (the start of it):" >&2
"$format" --style=file "${unformatted[0]}" | diff -u "${unformatted[0]}" - | head -n 30 >&2 || true
echo "Format them with: bash scripts/check-format.sh --fix" >&2
exit 1
