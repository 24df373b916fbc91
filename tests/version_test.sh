#!/usr/bin/env bash
# The version a build calls itself (cmake/version.cmake) and the release
# check (tools/release_check.sh), on a small history of their own: a table
# of changelog heads; development builds numbered by the commits since the
# release, which apt orders; the number carried by a tarball; and a
# release whose program changed after its cut.
#   version_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/shell_checks.sh
source "$(dirname "$0")/shell_checks.sh"

version_of() { cmake -DSOURCE_DIR="$1" ${2:+-DPRINT=$2} -P "$source_dir/cmake/version.cmake" 2>&1; }

# A project of the program's shape: its version, its changelog, files in
# the program's folders and beside them; configured, it writes the version
# it calls itself and whether that is a development build into
# build/version.txt.
make_project() { # folder project-version changelog-heads...
    local folder=$1 project_version=$2
    shift 2
    mkdir -p "$folder/cmake" "$folder/console" "$folder/tests"
    cat >"$folder/CMakeLists.txt" <<EOF_CMAKE
cmake_minimum_required(VERSION 3.25)
project(sucet VERSION $project_version LANGUAGES NONE)
include($source_dir/cmake/version.cmake)
file(WRITE \${PROJECT_BINARY_DIR}/version.txt "\${SUCET_VERSION} \${SUCET_DEVELOPMENT}\\n")
EOF_CMAKE
    { echo "# Changes"; for heading in "$@"; do printf '\n%s\n\n- A change.\n' "$heading"; done; } \
        >"$folder/CHANGELOG.md"
    echo build/ >"$folder/.gitignore"
    for file in console/program.cpp cmake/rules.cmake README.md tests/a_test.sh; do
        [[ -e $folder/$file ]] || echo 1 >"$folder/$file"
    done
}
# What the configured build calls itself: "VERSION DEVELOPMENT".
configured_version() {
    cmake -S "$1" -B "$1/build" >/dev/null 2>&1 && cat "$1/build/version.txt"
}

# The heads of the changelog, without history: what each makes.
while IFS='|' read -r name project_version expected headings; do
    folder=$work/table-$name
    read -r -a heads <<<"$headings"
    make_project "$folder" "$project_version" "${heads[@]//_/ }"
    got=$(version_of "$folder") || got="error"
    [[ $got == *FATAL_ERROR* || $got == *"CMake Error"* ]] && got=error
    if [[ $got == "$expected" ]]; then ok "$name: $expected"; else fail "$name: $got, not $expected"; fi
    if [[ $expected != error ]]; then
        development=FALSE debian=$expected
        [[ $expected != *-dev* ]] || development=TRUE debian=${expected/-dev/\~dev}
        got=$(version_of "$folder" debian)
        [[ $got == "$debian" ]] && ok "$name: Debian's $debian" || fail "$name: Debian's $got, not $debian"
        got=$(configured_version "$folder")
        [[ $got == "$expected $development" ]] && ok "$name: configured as $expected $development" ||
            fail "$name: configured as $got, not $expected $development"
    fi
done <<'TABLE'
Release|1.0.0|1.0.0|##_1.0.0_(2026-12-21)
Unreleased|1.1.0|1.1.0-dev|##_Unreleased ##_1.0.0_(2026-12-21)
UnreleasedOfAReleasedVersion|1.0.0|error|##_Unreleased ##_1.0.0_(2026-12-21)
HeadingOfAnotherVersion|1.1.0|error|##_1.0.0_(2026-12-21)
ReleaseBelowANewerHeading|1.0.0|error|##_0.9.9_(2026-12-22) ##_1.0.0_(2026-12-21)
NoReleaseHeading|1.0.0|error|##_Changes_to_come
TABLE

# A history: the release cut, two changes after it, then the next release.
repo=$work/history
make_project "$repo" 1.0.0 "## 1.0.0 (2026-12-21)"
git -C "$repo" init -q
commit() { git -C "$repo" add -A && git -C "$repo" -c user.name=t -c user.email=t@example.org \
    commit -q -m "$1"; }
commit "Release 1.0.0"
released=$(version_of "$repo" debian)
check_release() { # what expected-status
    local status=0 said
    said=$("$source_dir/tools/release_check.sh" "$1" 2>&1) || status=$?
    if [[ $status == "$3" ]]; then ok "$2"; else fail "$2: status $status: $said"; fi
}
check_release "$repo" "the release check passes at the cut" 0
# Any file the source tarball holds, not only the program's.
for file in console/program.cpp cmake/rules.cmake README.md tests/a_test.sh; do
    echo 2 >"$repo/$file"
    check_release "$repo" "the release check fails on a change to $file after the cut" 1
    git -C "$repo" checkout -q -- "$file"
done
echo 2 >"$repo/console/program.cpp"
commit "A change under the release's version"
check_release "$repo" "... and on one that is committed" 1
make_project "$repo" 1.1.0 "## Unreleased" "## 1.0.0 (2026-12-21)"
commit "Unreleased: the next version"
first=$(version_of "$repo" debian)
configured=$(configured_version "$repo")
echo 3 >"$repo/console/program.cpp"
commit "Another change"
second=$(version_of "$repo" debian)
[[ $(version_of "$repo") == 1.1.0-dev.3 ]] && ok "the third commit since the cut is dev.3" ||
    fail "the version after three commits is $(version_of "$repo")"
[[ $second == 1.1.0~dev.3 ]] && ok "Debian's form of it is 1.1.0~dev.3" ||
    fail "Debian's form of dev.3 is $second"
# A build configured before the commit is configured again by it.
cmake --build "$repo/build" >/dev/null 2>&1
[[ $configured == "1.1.0-dev.2 TRUE" && $(cat "$repo/build/version.txt") == "1.1.0-dev.3 TRUE" ]] &&
    ok "a build configured at dev.2 is dev.3 after the next commit" ||
    fail "a build configured as $configured is $(cat "$repo/build/version.txt") after the next commit"
check_release "$repo" "the release check passes between releases" 0
# The tarball, without history, carries the number.
git -C "$repo" archive --format=tar --prefix=unpacked/ HEAD | tar -x -C "$work"
echo "$(version_of "$repo")" >"$work/unpacked/.tarball-version"
[[ $(version_of "$work/unpacked" debian) == "$second" ]] &&
    ok "the tarball's version is the clone's ($second)" ||
    fail "the tarball's version is $(version_of "$work/unpacked" debian), not $second"
rm "$work/unpacked/.tarball-version"
[[ $(version_of "$work/unpacked") == 1.1.0-dev ]] && ok "without history or number: 1.1.0-dev" ||
    fail "without history: $(version_of "$work/unpacked")"
make_project "$repo" 1.1.0 "## 1.1.0 (2027-01-03)" "## 1.0.0 (2026-12-21)"
echo 3 >"$repo/console/program.cpp"
commit "Release 1.1.0"
next=$(version_of "$repo" debian)
git -C "$repo" archive --format=tar --prefix=released/ HEAD | tar -x -C "$work"
echo 4 >"$work/released/console/program.cpp"
check_release "$work/released" "the release check passes without history, saying so" 0
# apt's order: the release, each development build after the one before,
# and the next release after them all.
if command -v dpkg >/dev/null; then
    for pair in "$released $first" "$first $second" "$second $next"; do
        read -r older newer <<<"$pair"
        dpkg --compare-versions "$older-1" lt "$newer-1" && ok "apt orders $older before $newer" ||
            fail "apt does not order $older before $newer"
    done
else
    echo "skipped: apt's order (no dpkg here)"
fi
finish_checks "the version and the release check"
