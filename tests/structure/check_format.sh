#!/bin/sh
# Fails on any source file that the repository's .clang-format would change.
cd "$(dirname "$0")/../.." || exit 2
command -v clang-format >/dev/null || { echo "clang-format is missing (make deps installs it)"; exit 1; }
git ls-files -co --exclude-standard 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    | xargs -r clang-format --dry-run --Werror
