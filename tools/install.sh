#!/usr/bin/env bash
# make install and make uninstall: the built program and its manual page
# under PREFIX (and DESTDIR, for a staging folder), and back out.
#   tools/install.sh install BUILD_DIR PREFIX
#   tools/install.sh uninstall BUILD_DIR
# An install never builds: as root (sudo make install) the program must be
# built already, by its owner, so that no file in the build is root's.
# It notes, in BUILD_DIR, what it installed (CMake's install_manifest.txt)
# and the folders it made (install_folders.txt), both owned by whoever
# owns BUILD_DIR; the uninstall removes those files, then those folders
# where they are empty. Paths are noted without DESTDIR, which each step
# takes from the environment.
set -euo pipefail
step=$1 build=$2
manifest=$build/install_manifest.txt
folders=$build/install_folders.txt
destdir=${DESTDIR:-}

case $step in
install)
    prefix=$3
    if [[ ! -x $build/sucet ]]; then
        echo "make install: $build/sucet is not built; build it first as yourself: make build" >&2
        exit 1
    fi
    # What the install makes, from a dry run into a scratch folder: every
    # folder on the way to its files that is not there yet.
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
    made=()
    while IFS= read -r file || [[ -n $file ]]; do
        folder=$(dirname "$file")
        while [[ $folder != / && $folder != . && ! -d $destdir$folder ]]; do
            made+=("$folder")
            folder=$(dirname "$folder")
        done
    done <"$build/install_manifest.txt"
    cmake --install "$build" --prefix "$prefix"
    # Deepest first, each once.
    printf '%s\n' "${made[@]+"${made[@]}"}" | awk 'NF && !seen[$0]++' |
        awk '{ print gsub("/", "/"), $0 }' | sort -rn | cut -d' ' -f2- >"$folders"
    # Under sudo, the notes are the build's owner's, like the rest of it.
    if [[ -n ${SUDO_UID:-} && -n ${SUDO_GID:-} ]]; then
        chown "$SUDO_UID:$SUDO_GID" "$manifest" "$folders"
    fi
    ;;
uninstall)
    if [[ ! -e $manifest ]]; then
        echo "make uninstall: no install noted in $build (install_manifest.txt)" >&2
        exit 1
    fi
    while IFS= read -r file || [[ -n $file ]]; do
        [[ -z $file ]] || rm -f -- "$destdir$file"
        echo "-- Removed: $destdir$file"
    done <"$manifest"
    if [[ -e $folders ]]; then
        while IFS= read -r folder; do
            [[ -z $folder ]] || rmdir -- "$destdir$folder" 2>/dev/null || true
        done <"$folders"
    fi
    rm -f -- "$manifest" "$folders"
    ;;
*)
    echo "usage: tools/install.sh install BUILD_DIR PREFIX | uninstall BUILD_DIR" >&2
    exit 2
    ;;
esac
