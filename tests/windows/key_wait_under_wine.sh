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
# Only wine's heap warnings, which a block released by the wrong function
# gives: a scenario whose pane shows one fails.
export WINEDEBUG=-all,warn+heap
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

mkdir -p "$WINEPREFIX"
wineserver -p
server="sucet-wine-$$" # a tmux server of our own, gone at the end
trap 'tmux -L "$server" kill-server 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
wineboot --init >/dev/null 2>&1

# shellcheck source=tests/shell_checks.sh
source "$(dirname "$0")/../shell_checks.sh"
# The scenario failed, as its pane shows.
scenario_failed() {
    fail "$scenario: $*"
    tmux -L "$server" capture-pane -p -t "$scenario" | sed 's/^/    | /'
}

pane() { tmux -L "$server" capture-pane -p -t "$scenario"; }

# The scenario passed, unless wine warned of the heap meanwhile.
pass() {
    if pane | grep -q 'warn:heap'; then
        scenario_failed "wine warned of the heap"
    else
        echo "ok: $scenario${1:+ ($1)}"
    fi
}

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
    wait_for 'Zadajte pocet prvkov poli a a b:' || { scenario_failed "no prompt"; return 1; }
    tmux -L "$server" send-keys -t "$scenario" "$@"
}

# After the program has ended at cmd's prompt: cmd comes back, and
# nothing that matches the pattern was run by it.
expect_nothing_reached_cmd() {
    sleep 3
    tmux -L "$server" send-keys -t "$scenario" "echo DONE" Enter
    if ! wait_for '^DONE'; then
        scenario_failed "cmd did not come back"
    elif pane | grep -qE "$1"; then
        scenario_failed "$2"
    else
        pass
    fi
}

# The result is shown, the wait holds, and the key q (in none of the
# program's texts) ends it unechoed.
expect_wait_then_key() {
    local result=$1
    wait_for "$result" || { scenario_failed "no result"; return; }
    sleep 1
    pane | grep -q 'status' && { scenario_failed "did not wait for a key"; return; }
    tmux -L "$server" send-keys -t "$scenario" q
    wait_for '^\[status 0\]' || { scenario_failed "the key did not end the wait with status 0"; return; }
    pane | grep -q q && { scenario_failed "the key was echoed"; return; }
    pass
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
            expect_nothing_reached_cmd '^LEAK[12]' "the paste reached cmd"
        else
            scenario_failed "no result"
        fi
    else
        scenario_failed "no prompt"
    fi
else
    scenario_failed "no cmd prompt"
fi

# Types the text at the pane a key at a time, the given seconds apart.
# Milliseconds since the epoch.
now_ms() { date +%s%3N; }

# Types the text at the pane a key at a time, the given seconds apart; with
# a file named, writes to it after each key the longest time in ms that
# passed between two keys, which a loaded machine may make longer.
type_apart() {
    local text=$1 gap=$2 longest_file=${3:-} i last now longest=0
    last=$(now_ms)
    for ((i = 0; i < ${#text}; i++)); do
        tmux -L "$server" send-keys -t "$scenario" -l "${text:i:1}"
        if [[ -n $longest_file ]]; then
            now=$(now_ms)
            ((now - last > longest)) && longest=$((now - last))
            last=$now
            # Whole or not at all, even when the typist is killed here.
            echo "$longest" >"$longest_file.new" && mv "$longest_file.new" "$longest_file"
        fi
        sleep "$gap"
    done
}

# Waits up to 10 s for the status, wherever it stands on its line (after a
# key echoed before the wait had the console's mode, say); prints the
# milliseconds it took.
ms_until_status() {
    local start=$1
    for _ in $(seq 1000); do
        if pane | grep -q '\[status 0\]'; then
            echo $(($(now_ms) - start))
            return 0
        fi
        sleep 0.01
    done
    return 1
}

# With the result sent to a file, nothing is on the screen to keep in view:
# the program ends without a key.
scenario=OutputToAFile
output=$(mktemp)
tmux -L "$server" new-session -d -s "$scenario" -x 100 -y 20 \
    "wine '$exe' > '$output'; echo \"[status \$?]\"; sleep 600"
sleep 2
tmux -L "$server" send-keys -t "$scenario" "1 1 2" Enter
if ! wait_for '^\[status 0\]'; then
    scenario_failed "waited for a key with the result in a file"
elif ! grep -q '^3 ' "$output"; then
    scenario_failed "no result in the file: $(cat "$output")"
else
    pass
fi
rm -f "$output"

# One key ends the wait at once: only a moment of quiet follows it.
if start OneKeyEndsAtOnce "1 1 2" Enter && wait_for '^3 ?$'; then
    sleep 1
    started=$(now_ms)
    tmux -L "$server" send-keys -t "$scenario" q
    if ! took=$(ms_until_status "$started"); then
        scenario_failed "the key did not end the wait"
    elif ((took > 1200)); then
        # Well under the paste's cut-off of 1.5 s, however loaded the machine.
        scenario_failed "the wait ended $took ms after the key"
    else
        pass "$took ms"
    fi
fi

endless_keys_are_cut_off() {
    local try longest_gap started took gap typist early=""
    for try in 1 2 3; do
        start "EndlessKeysAreCutOff$try" "1 1 2" Enter && wait_for '^3 ?$' || return
        sleep 1
        longest_gap=$(mktemp)
        echo 0 >"$longest_gap"
        started=$(now_ms)
        type_apart "$(printf 'x%.0s' $(seq 600))" 0.01 "$longest_gap" &
        typist=$!
        took=$(ms_until_status "$started") || took=
        kill "$typist" 2>/dev/null || true
        wait "$typist" 2>/dev/null || true
        gap=$(cat "$longest_gap")
        rm -f "$longest_gap" "$longest_gap.new"
        if pane | grep -q '^x'; then
            # The first keys came before the wait had the console's mode,
            # and the console echoed them: the round proves nothing.
            echo "held up: $scenario (keys before the wait), again"
            continue
        elif [[ -z $took ]]; then
            scenario_failed "the wait did not end while keys kept coming"
        elif ((took > 5000)); then
            # Keys come for far longer than that: the wait did not cut them off.
            scenario_failed "the wait ended $took ms after the first key"
        elif ((took < 1400 && gap > 40)); then
            # Keys held up longer than the quiet pause are two presses: such
            # a round proves nothing, and is tried again.
            echo "held up: $scenario (keys $gap ms apart), again"
            continue
        elif ((took < 1400)); then
            # Sent that close, keys can still reach the program with a
            # quiet pause between them on a loaded machine (tmux, then
            # wine): a wait that ends early once may have seen one. One that
            # ends early every time does not cut the keys off as it should.
            early="the wait ended $took ms after the first key, with keys $gap ms apart at most"
            echo "ended early: $scenario ($took ms), again"
            continue
        else
            pass "$took ms, keys $gap ms apart at most"
        fi
        return
    done
    if [[ -n $early ]]; then
        scenario_failed "$early (in every round)"
    else
        echo "skipped: the machine never let the keys come in time"
    fi
}

# Keys that never stop coming (a held key) are cut off 1.5 s after the
# first: the program ends while they still come, and not before, as long
# as each comes within the quiet pause of the one before.
endless_keys_are_cut_off

# A command line typed key by key, 15 and 25 ms apart (within the quiet
# pause of 50 ms, which the drain must look at more often than that), as
# the key, at a cmd prompt: all of it is the one press, and cmd runs none
# of it.
line_typed_as_the_key_at_cmd() {
    local gap=$1 try longest_gap
    for try in 1 2 3; do
        scenario=LineTypedAsTheKeyAtCmd${gap#0.0}ms$try
        tmux -L "$server" new-session -d -s "$scenario" -x 100 -y 20 "wine cmd; sleep 600"
        if ! wait_for '>$'; then
            scenario_failed "no cmd prompt"
            return
        fi
        tmux -L "$server" send-keys -t "$scenario" "$(winepath -w "$exe")" Enter
        if ! wait_for 'Zadajte pocet prvkov poli a a b:' ||
            ! tmux -L "$server" send-keys -t "$scenario" "1 1 2" Enter || ! wait_for '^3 ?$'; then
            scenario_failed "no result"
            return
        fi
        sleep 1
        longest_gap=$(mktemp)
        type_apart "echo LEAK" "$gap" "$longest_gap"
        tmux -L "$server" send-keys -t "$scenario" Enter
        sleep 3
        tmux -L "$server" send-keys -t "$scenario" "echo DONE" Enter
        if ! wait_for '^DONE'; then
            scenario_failed "cmd did not come back"
            return
        fi
        # Keys held up longer than the quiet pause are two presses: such a
        # round proves nothing, and is tried again.
        if pane | grep -q LEAK && (($(cat "$longest_gap") > 40)); then
            echo "held up: $scenario (keys $(cat "$longest_gap") ms apart), again"
            rm -f "$longest_gap"
            continue
        fi
        rm -f "$longest_gap"
        if pane | grep -q LEAK; then
            scenario_failed "some of the typed line reached cmd"
        else
            pass
        fi
        return
    done
    echo "skipped: the machine never let the keys come in time"
}
line_typed_as_the_key_at_cmd 0.015
line_typed_as_the_key_at_cmd 0.025

finish_checks "the key wait under wine"
