#!/usr/bin/env bash
# Fails when a C++ file of ours differs from what clang-format makes of it
# with the repository's .clang-format; prints the places. Fix with
#   clang-format -i FILE...
set -euo pipefail
root=${1:?usage: check-format.sh REPO_DIR}
cd "$root"
mapfile -d '' files < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) \
  -print0 2>/dev/null | sort -z)
[ "${#files[@]}" -gt 0 ] || { echo "no C++ files found under $root" >&2; exit 1; }
printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run --Werror
