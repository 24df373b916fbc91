#!/usr/bin/env bash
# What each step needs of the system, checked before it starts, and on
# Debian or Ubuntu installed where missing:
#   tools/needs.sh --for "make test" STEP...   check STEP's needs, install the missing
#   tools/needs.sh --list STEP...              print STEP's Debian packages, one line
# The steps are the table's first column; each make target names those it
# takes (make test: build test), and .ci/run all that CI runs. Where all
# is there, nothing is said or done. SUCET_NO_INSTALL=1 skips it all, for
# a packager's build, which must never install anything.
set -euo pipefail

# A need a line: the step, Debian's package, how to see that it is there
# (below), Homebrew's formula (- where macOS has it already, or it is not
# for macOS), and what it is for. Probes:
#   command:NAME   NAME is on PATH
#   runs:NAME      NAME --version runs: not a stub that only offers to install
#                  it, as macOS's /usr/bin has for the command line tools'
#   compiler       the C++ compiler, CXX or c++, runs
#   header:NAME    the C++ compiler finds <NAME>
#   file:PATH      PATH exists
#   libc++         clang++ links a program with libc++
#   fuzzer         clang++ links a libFuzzer target
#   package        dpkg has the package installed: nothing else shows it
needs_table() {
    cat <<'TABLE'
build   cmake                      runs:cmake               cmake      CMake to drive the build
build   make                       runs:make                -          make
build   g++                        compiler                    -          a C++20 compiler
test    libgtest-dev               header:gtest/gtest.h        googletest GoogleTest for the tests
test    python3                    runs:python3             python     Python 3 for the benchmark's smoke test
test    dash                       command:dash                dash       dash for the job-control tests
test    zsh                        command:zsh                 -          zsh for the job-control tests
test    file                       command:file                -          file for the packager's-flags test
libcxx  clang                      runs:clang++             llvm       clang++ for the tests with libc++
libcxx  libc++-dev                 libc++                      -          libc++ for the tests with it
libcxx  libc++abi-dev              package                     -          libc++abi for the tests with libc++
libcxx  googletest                 file:/usr/src/googletest/CMakeLists.txt - GoogleTest's sources for the tests with libc++
cross   g++-aarch64-linux-gnu      command:aarch64-linux-gnu-g++   - the arm64 build
cross   g++-s390x-linux-gnu        command:s390x-linux-gnu-g++     - the s390x build
cross   g++-i686-linux-gnu         command:i686-linux-gnu-g++      - the i686 build
cross   g++-arm-linux-gnueabihf    command:arm-linux-gnueabihf-g++ - the armhf build
cross   qemu-user                  command:qemu-aarch64        -          qemu-user to run the cross builds
cross   llvm                       command:llvm-rc             -          LLVM's resource compiler for Windows on arm64
cross   npm                        command:npm                 -          npm to fetch zig, the compiler for macOS and musl
cross   file                       command:file                -          file to check what the cross builds made
windows g++-mingw-w64-x86-64-posix command:x86_64-w64-mingw32-g++-posix - mingw-w64 for the Windows program
windows wine                       command:wine                -          wine to run the Windows program
windows wine64                     package                     -          wine's 64-bit loader
windows tmux                       command:tmux                -          tmux for the key wait under wine
deb     dpkg-dev                   command:dpkg-buildpackage   -          dpkg-dev to build the Debian packages
deb     debhelper                  command:dh                  -          debhelper to build the Debian packages
deb     lintian                    command:lintian             -          lintian to check the Debian packages
deb     binutils                   command:objdump             -          binutils to check the Debian packages
deb     gdb                        command:gdb                 -          gdb to check the debug symbols
deb     file                       command:file                -          file to check the Debian packages
zip     g++-mingw-w64-x86-64-posix command:x86_64-w64-mingw32-g++-posix - mingw-w64 for the Windows program
zip     unzip                      command:unzip               -          unzip to check the Windows zip
zip     groff-base                 command:groff               -          groff for the Windows manual as text
dist    git                        runs:git                 git        git to make the source tarball
fuzz    clang                      runs:clang++             llvm       clang++ for the fuzzer
fuzz    libclang-rt-dev            fuzzer                      -          clang's runtime for the fuzzer
lint    clang                      runs:clang++             llvm       clang++ for lint's build
lint    clang-tidy                 command:clang-tidy          llvm       clang-tidy
lint    cppcheck                   command:cppcheck            cppcheck   cppcheck
lint    clang-format               command:clang-format        clang-format clang-format
coverage llvm                      command:llvm-cov            llvm       llvm-cov for the fuzzer's coverage
bench   libbenchmark-dev           header:benchmark/benchmark.h google-benchmark Google Benchmark for the benchmarks
bench   valgrind                   command:valgrind            -          valgrind to count the benchmarks' instructions
bench   python3                    runs:python3             python     Python 3 to run the benchmarks
bench   clang                      runs:clang++             llvm       clang++ for the benchmarks with libc++
bench   libc++-dev                 libc++                      -          libc++ for the benchmarks with it
TABLE
}

# The table's lines for the steps asked for, each package once.
needs_of() {
    local step
    for step in "$@"; do
        needs_table | awk -v step="$step" '$1 == step'
    done | awk '!seen[$2]++'
}

# Whether the package is installed, as dpkg says it exactly: "unknown ok
# not-installed" and "deinstall ok config-files" are not.
installed_package() {
    command -v dpkg-query >/dev/null 2>&1 &&
        [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == "install ok installed" ]]
}

present() {
    local probe=$1 package=$2
    case $probe in
    command:*) command -v "${probe#command:}" >/dev/null 2>&1 ;;
    runs:*) "${probe#runs:}" --version >/dev/null 2>&1 ;;
    compiler) "${CXX:-c++}" --version >/dev/null 2>&1 ;;
    header:*)
        printf '#include <%s>\n' "${probe#header:}" |
            "${CXX:-c++}" -x c++ -E - >/dev/null 2>&1
        ;;
    file:*) [[ -e ${probe#file:} ]] ;;
    libc++)
        printf '#include <vector>\nint main() { return std::vector<int>(1)[0]; }\n' |
            clang++ -stdlib=libc++ -x c++ - -o /dev/null >/dev/null 2>&1
        ;;
    fuzzer)
        printf 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }\n' |
            clang++ -fsanitize=fuzzer -x c++ - -o /dev/null >/dev/null 2>&1
        ;;
    package) installed_package "$package" ;;
    *) return 1 ;;
    esac
}

if [[ ${1:-} == --list ]]; then
    shift
    needs_of "$@" | awk '{ printf "%s%s", sep, $2; sep = " " } END { print "" }'
    exit 0
fi
[[ -z ${SUCET_NO_INSTALL:-} ]] || exit 0
steps="$*"
if [[ ${1:-} == --for ]]; then
    steps=$2
    shift 2
fi
packages=() formulas=() purposes=()
while read -r _ package probe formula purpose; do
    present "$probe" "$package" && continue
    packages+=("$package")
    [[ $formula == - ]] || formulas+=("$formula")
    purposes+=("$purpose")
done < <(needs_of "$@")
((${#packages[@]} > 0)) || exit 0

what=$(printf '%s, ' "${purposes[@]}")
what=${what%, }
if command -v apt-get >/dev/null 2>&1; then
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "$steps needs ${packages[*]} ($what), and installing them needs root:" >&2
            echo "    apt-get install ${packages[*]}" >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "$steps: installing ${packages[*]} with apt-get (${what})"
    # apt-get's own words (debconf's among them) only where it fails.
    said=$(mktemp)
    if "${sudo[@]}" apt-get update -qq >"$said" 2>&1 &&
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends "${packages[@]}" >>"$said" 2>&1; then
        rm -f "$said"
        exit 0
    fi
    sed 's/^/    | /' "$said" >&2
    rm -f "$said"
    echo "$steps needs ${packages[*]} ($what), and apt-get could not install them:" >&2
    echo "    sudo apt-get install ${packages[*]}" >&2
    exit 1
fi
echo "$steps needs ${what}, which this system lacks." >&2
if [[ $(uname -s) == Darwin ]]; then
    if ((${#formulas[@]} > 0)); then
        echo "With Homebrew:    brew install ${formulas[*]}" >&2
    fi
    [[ " ${packages[*]} " != *" g++ "* && " ${packages[*]} " != *" make "* ]] ||
        echo "The compiler and make: xcode-select --install" >&2
else
    echo "Install them with the system's package manager (Debian's names: ${packages[*]})." >&2
fi
exit 1
