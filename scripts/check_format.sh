#!/usr/bin/env bash
# Checks that C++ files follow .clang-format; --fix formats them in place.
# Checked: the files that differ from the merge base with main (committed or not). On main itself, without a
# main branch, or outside a git checkout, every C++ file is checked.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
fix=0
[ "${1:-}" = "--fix" ] && fix=1
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is missing: run scripts/setup.sh" >&2
  exit 1
fi

is_cpp() { grep -E '\.(cpp|h)$' | grep -E '^(app|core|src|tests)/' || true; }
files=()
base=""
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  for ref in main origin/main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      base="$(git merge-base HEAD "$ref" 2>/dev/null || true)"
      break
    fi
  done
  if [ -n "$base" ] && [ "$base" != "$(git rev-parse HEAD)" ]; then
    mapfile -t files < <({
      git diff --name-only --diff-filter=d "$base"
      git ls-files --others --exclude-standard
    } | is_cpp | sort -u)
  else
    mapfile -t files < <(git ls-files | is_cpp)
  fi
else
  mapfile -t files < <(find app core src tests -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi
[ ${#files[@]} -eq 0 ] && exit 0

if [ $fix -eq 1 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 32 -P "$(nproc)" sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' _ |
  sort)
if [ ${#bad[@]} -gt 0 ]; then
  echo "These C++ files are not formatted as .clang-format says:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "Format them with scripts/check_format.sh --fix (or clang-format -i FILE...)." >&2
  exit 1
fi
