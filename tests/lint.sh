#!/usr/bin/env bash
# Static analysis and formatting, passing only with zero findings:
# clang-tidy (checks in .clang-tidy), cppcheck and clang-format in check mode.
#   lint.sh BUILD_DIR   (a build with compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
jobs=$(nproc 2>/dev/null || echo 2)

# clang-tidy needs each file in the build's compile commands: the Windows
# key wait and the fuzzer are built elsewhere, and only cppcheck and
# clang-format see them.
mapfile -t all_sources < <(git ls-files '*.cpp')
mapfile -t sources < <(printf '%s\n' "${all_sources[@]}" | grep -v -e '^console/platform/Windows/' -e '^tests/fuzz/')
mapfile -t formatted < <(git ls-files '*.cpp' '*.h')

echo "clang-tidy: ${#sources[@]} files"
run-clang-tidy -quiet -p "$build" -j "$jobs" "${sources[@]/#/$PWD/}" > "$build/clang-tidy.log" 2>&1 ||
    { grep -E "warning:|error:" -A3 "$build/clang-tidy.log"; exit 1; }

# In the tests, cppcheck does not see the case tables' members read inside
# GoogleTest's macros.
echo "cppcheck"
cppcheck --quiet --error-exitcode=1 --std=c++20 --language=c++ \
    --enable=warning,performance,portability,style --inline-suppr \
    --library=googletest --library=posix --suppress=missingIncludeSystem \
    --suppress='unusedStructMember:tests/*' \
    -I . "${all_sources[@]}"

echo "clang-format: ${#formatted[@]} files"
clang-format --dry-run -Werror "${formatted[@]}"
echo "lint: no findings"
