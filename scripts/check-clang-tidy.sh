#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source file
# of src/ (the program, its modules and tools), each as a unit of its own,
# one process per core, and fails on any finding or on a file it could not
# check. The tests are left out: they are many and slow to analyse, and
# what the checks guard against matters in the program. Headers of src/ are
# checked through the units that include them (HeaderFilterRegex).
#
# The test build compiles a subsystem's files as one unit, so its own
# compile_commands.json names the combined units; the commands come from a
# tree configured (not built) beside it with that off.
#
#   check-clang-tidy.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
commands_dir="$build_dir/tidy-commands"

cmake -S "$source_dir" -B "$commands_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTO_TESTS=ON \
  -DKESTO_SANITIZE=ON -DKESTO_UNITY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

escaped=$(printf '%s' "$source_dir" | sed 's/[][\.*^$+?(){}|]/\\&/g')
units="^${escaped}/src/"

# Every source file of src/ must be among the units, or it would go
# unchecked without a word.
expected=$(find "$source_dir/src" -name '*.cpp' | wc -l)
listed=$(grep -cE "\"file\": \"${escaped}/src/.*\\.cpp\"" "$commands_dir/compile_commands.json" ||
  true)
if [[ "$listed" -ne "$expected" ]]; then
  echo "clang-tidy: $listed of the $expected source files of src/ have a compile command" >&2
  exit 1
fi

# run-clang-tidy (LLVM 14) has no -warnings-as-errors and colours its
# output, so the findings are looked for in the output without colours; its
# own status says whether every unit could be parsed.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
# The static analyzer in its shallow mode: every checker still runs over
# every function of every unit, but a path no longer descends into callees
# larger than a few blocks. In the default (deep) mode four fifths of the
# whole run went into walking the insides of {fmt} and nlohmann's templates
# from each of our calls to them, several seconds a function, for no finding.
analyzer_mode=(-extra-arg=-Xclang -extra-arg=-analyzer-config -extra-arg=-Xclang
  -extra-arg=mode=shallow)
run-clang-tidy -p "$commands_dir" -j "$(nproc)" -quiet "${analyzer_mode[@]}" "$units" >"$out" 2>&1 ||
  status=$?
sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -v '^clang-tidy' | grep -v ' warnings\? generated\.$' || true
if [[ $status -ne 0 ]] || sed 's/\x1b\[[0-9;]*m//g' "$out" | grep -qE ': (warning|error):'; then
  echo "clang-tidy: findings above (status $status)" >&2
  exit 1
fi
echo "clang-tidy: no findings in $(grep -c '^clang-tidy' "$out") units"
