# Shared by the checks of the release artefacts (tests/package_test.sh,
# tests/windows/zip_test.sh); sourced, not run.

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# check WHAT COMMAND...: runs the command, and says whether it passed.
check() {
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

# package_elsewhere SOURCE_DIR COPY PRESET: the same sources, with the
# history that dates them, copied into the folder COPY with every file an
# hour older, then configured, built and packaged there with the preset, so
# that what it makes can be compared byte for byte.
package_elsewhere() {
    local source_dir=$1 copy=$2 preset=$3
    mkdir -p "$copy"
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 cp --parents --target-directory="$copy" && cp -a .git "$copy/")
    find "$copy" -exec touch -h -d '1 hour ago' {} +
    (cd "$copy" && cmake --preset "$preset" >/dev/null &&
        cmake --build --preset "$preset" -j "$(nproc)" >/dev/null &&
        cpack --preset "$preset" >/dev/null 2>&1)
}
