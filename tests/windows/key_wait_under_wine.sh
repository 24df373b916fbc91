#!/usr/bin/env bash
# The Windows build's key wait under wine, at a real terminal (tmux): the
# input is typed at the terminal, since wine reads console keys only when
# its standard input is its terminal.
#   key_wait_under_wine.sh SUCET_EXE
# Each scenario checks that the wait holds after the result, and that one
# key then ends it with status 0, without echo.
set -euo pipefail

exe=$(realpath "$1")
export WINEPREFIX="${WINEPREFIX:-$(dirname "$exe")/wineprefix}"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

mkdir -p "$WINEPREFIX"
wineserver -p
server="sucet-wine-$$" # a tmux server of our own, gone at the end
trap 'tmux -L "$server" kill-server 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
wineboot --init >/dev/null 2>&1

failures=0
fail() {
    echo "FAILED: $scenario: $*"
    tmux -L "$server" capture-pane -p -t "$scenario" | sed 's/^/    | /'
    failures=$((failures + 1))
}

pane() { tmux -L "$server" capture-pane -p -t "$scenario"; }

# Waits up to 30 s for the pane to show a line matching the pattern.
wait_for() {
    local pattern=$1
    for _ in $(seq 300); do
        pane | grep -qE -- "$pattern" && return 0
        sleep 0.1
    done
    return 1
}

# start NAME KEYS...: the program in a new pane, with keys typed at it.
start() {
    scenario=$1
    shift
    tmux -L "$server" new-session -d -s "$scenario" -x 100 -y 20 \
        "wine '$exe'; echo \"[status \$?]\"; sleep 600"
    wait_for 'Zadajte pocet prvkov poli a a b:' || { fail "no prompt"; return 1; }
    tmux -L "$server" send-keys -t "$scenario" "$@"
}

# The result is shown, the wait holds, and the key q (in none of the
# program's texts) ends it unechoed.
expect_wait_then_key() {
    local result=$1
    wait_for "$result" || { fail "no result"; return; }
    sleep 1
    pane | grep -q 'status' && { fail "did not wait for a key"; return; }
    tmux -L "$server" send-keys -t "$scenario" q
    wait_for '^\[status 0\]' || { fail "the key did not end the wait with status 0"; return; }
    pane | grep -q q && { fail "the key was echoed"; return; }
    echo "ok: $scenario"
}

start TypedNumbers "2 1 2" Enter "3 4" Enter && expect_wait_then_key '^4 6 ?$'
# A key typed right after the last number, before the wait began, is dropped.
start KeyTypedAhead "1 1 2" Enter y && expect_wait_then_key '^3 ?$'
# (Ctrl-Z, then Enter, cannot be tried here: wine's console swallows the
# Ctrl-Z, where Windows ends the input.)

# A paste as the key is one press: at a cmd prompt, a paste of two command
# lines ends the wait and leaves cmd nothing to run.
scenario=PasteAtCmd
tmux -L "$server" new-session -d -s "$scenario" -x 100 -y 20 "wine cmd; sleep 600"
if wait_for '>$'; then
    tmux -L "$server" send-keys -t "$scenario" "$(winepath -w "$exe")" Enter
    if wait_for 'Zadajte pocet prvkov poli a a b:'; then
        tmux -L "$server" send-keys -t "$scenario" "1 1 2" Enter
        if wait_for '^3 ?$'; then
            sleep 1
            tmux -L "$server" send-keys -t "$scenario" "echo LEAK1" Enter "echo LEAK2" Enter
            sleep 3
            tmux -L "$server" send-keys -t "$scenario" "echo DONE" Enter
            if ! wait_for '^DONE'; then
                fail "cmd did not come back"
            elif pane | grep -qE '^LEAK[12]'; then
                fail "the paste reached cmd"
            else
                echo "ok: $scenario"
            fi
        else
            fail "no result"
        fi
    else
        fail "no prompt"
    fi
else
    fail "no cmd prompt"
fi

((failures == 0)) || exit 1
echo "key wait under wine: all scenarios passed"
