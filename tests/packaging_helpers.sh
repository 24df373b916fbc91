# Shared by the checks of the release artefacts (tests/package_test.sh,
# tests/windows/zip_test.sh); sourced, not run, after tests/shell_checks.sh.

# copy_elsewhere SOURCE_DIR COPY: the sources as the release tarball has
# them (tools/stage_release.sh), copied into the folder COPY with every
# file an hour older.
copy_elsewhere() {
    local source_dir=$1 copy=$2
    "$source_dir/tools/stage_release.sh" "$source_dir" "$copy"
    find "$copy" -exec touch -h -d '1 hour ago' {} +
}

# package_elsewhere SOURCE_DIR COPY PRESET: copied so, then configured and
# built there with the preset under a umask of 077, and packaged as make
# does it, so that what it makes can be compared byte for byte.
package_elsewhere() {
    local source_dir=$1 copy=$2 preset=$3
    copy_elsewhere "$source_dir" "$copy"
    (umask 077 && cd "$copy" && cmake --preset "$preset" >/dev/null &&
        cmake --build --preset "$preset" -j "$(nproc)" >/dev/null) &&
        (umask 022 && cd "$copy" && cpack --preset "$preset" >/dev/null 2>&1)
}
