# Shared by the checks of the release artefacts (tests/package_test.sh,
# tests/windows/zip_test.sh); sourced, not run, after tests/shell_checks.sh.

# release_files SOURCE_DIR: the files a release tarball holds, as git
# archive gives them from a checkout (NUL-separated, relative paths); in an
# unpacked tarball, which has no history, every file but the build folders.
release_files() {
    local source_dir=$1
    if [[ -e $source_dir/.git ]]; then
        # The working tree's files, as they would be committed: a file
        # deleted but not yet committed is left out.
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done)
    else
        (cd "$source_dir" && find . -path ./build -prune -o -type f -printf '%P\0')
    fi
}

# copy_elsewhere SOURCE_DIR COPY: the sources as the release tarball has
# them, without version control, copied into the folder COPY with every
# file an hour older.
copy_elsewhere() {
    local source_dir=$1 copy=$2
    mkdir -p "$copy"
    release_files "$source_dir" | (cd "$source_dir" && xargs -0 cp --parents --target-directory="$copy")
    # The version that the history gives, as make dist writes it into the
    # tarball (an unpacked one has it already).
    [[ -e $copy/.tarball-version ]] ||
        cmake -DSOURCE_DIR="$source_dir" -P "$source_dir/cmake/version.cmake" >"$copy/.tarball-version"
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
