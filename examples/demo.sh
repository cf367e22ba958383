#!/bin/sh
# Runs each program of the package on the sample files. Every program runs in
# a scratch folder of its own with copies of the samples, never in examples/
# itself: root_solver writes "SQROOT.SOL", the very name of a contestant's
# answer. On a terminal the two test-based checkers wait for a key after their
# report, and a line before each says so; without one they end at once.
#
# A further run is a few lines at the end: a heading, then run_in (or
# run_waiting_in for a program that waits for a key on a terminal).
#
# Usage: demo.sh BIN_DIR SCRATCH_DIR
set -u
bin_dir=$(cd "$1" && pwd)
examples_dir=$(cd "$(dirname "$0")" && pwd)
scratch_dir=$2
rm -rf "$scratch_dir"
mkdir -p "$scratch_dir"
scratch_dir=$(cd "$scratch_dir" && pwd)

# run_in FOLDER PROGRAM SAMPLE...: copies the samples into a fresh folder and
# runs the program there.
run_in() {
    folder=$scratch_dir/$1
    program=$2
    shift 2
    mkdir -p "$folder"
    for sample in "$@"; do cp "$examples_dir/$sample" "$folder/"; done
    if [ ! -x "$bin_dir/$program" ]; then
        echo "($program is not built)"
        return
    fi
    (cd "$folder" && "$bin_dir/$program")
    exit_code=$?
    echo
    echo "[$program ended with exit code $exit_code]"
}

# True when the demo has a controlling terminal: the one the checkers show
# their verdicts on and wait for a key on.
has_terminal() {
    (: </dev/tty) 2>/dev/null
}

# run_waiting_in FOLDER PROGRAM SAMPLE...: run_in for a program that waits for
# a key after its report when it has a terminal; the line before it says so,
# since the key wait itself shows nothing.
run_waiting_in() {
    if [ -x "$bin_dir/$2" ] && has_terminal; then
        echo "($2 waits for a key after its report: press any key)"
    fi
    run_in "$@"
}

echo "== abc_checker on an accepted answer =="
run_in abc_accepted abc_checker contest/room/accepted/ABC.SOL
echo
echo "== abc_checker on a rejected answer =="
run_in abc_rejected abc_checker contest/room/rejected/ABC.SOL
echo

if [ -f "$examples_dir/contest/sqroot/SQROOT.DAT" ]; then
    echo "== root_solver on examples/contest/sqroot/SQROOT.DAT =="
    run_in root_solver root_solver contest/sqroot/SQROOT.DAT
    if [ -f "$scratch_dir/root_solver/SQROOT.SOL" ]; then
        echo "SQROOT.SOL written by root_solver:"
        cat "$scratch_dir/root_solver/SQROOT.SOL" | tr -d '\r'
    fi
    echo
fi

if [ -f "$examples_dir/contest/sqroot/SQROOT.ORI" ]; then
    echo "== root_checker on examples/contest/sqroot/SQROOT.ORI and room/sample/SQROOT.SOL =="
    run_waiting_in root_checker root_checker contest/sqroot/SQROOT.ORI contest/room/sample/SQROOT.SOL
    echo
fi

if [ -f "$examples_dir/contest/details/DETAILS.ORI" ]; then
    echo "== details_checker on examples/contest/details/DETAILS.ORI and room/sample/DETAILS.SOL =="
    run_waiting_in details_checker details_checker contest/details/DETAILS.ORI contest/room/sample/DETAILS.SOL
    echo
fi

# --- jury check on the reference folders ---
# jury only reads the reference folders, so it runs on examples/ itself.
for reference in contest/sqroot contest/details; do
    echo "== jury check examples/$reference =="
    if [ -x "$bin_dir/jury" ]; then
        (cd "$examples_dir" && "$bin_dir/jury" check "$reference")
        echo "[jury check ended with exit code $?]"
    else
        echo "(jury is not built)"
    fi
    echo
done
# --- end of jury check ---

# --- jury prepare from the examples' tests ---
# jury prepare writes into the folder it is given, so it runs on a copy of
# the tests in a scratch folder; what it writes is then compared with the
# examples' own reference file.
# prepare_in FOLDER TASK INPUT OUTPUT OPTION...: INPUT and OUTPUT under examples/.
prepare_in() {
    folder=$1
    task=$2
    input=$3
    output=$4
    shift 4
    echo "== jury prepare $task $folder $* (on a copy of examples/$input) =="
    if [ ! -x "$bin_dir/jury" ]; then
        echo "(jury is not built)"
        echo
        return
    fi
    mkdir -p "$scratch_dir/$folder"
    cp "$examples_dir/$input" "$scratch_dir/$folder/"
    (cd "$scratch_dir" && "$bin_dir/jury" prepare "$task" "$folder" "$@")
    echo "[jury prepare ended with exit code $?]"
    written=$(basename "$output")
    if cmp -s "$scratch_dir/$folder/$written" "$examples_dir/$output"; then
        echo "$written is byte for byte examples/$output"
    else
        echo "$written differs from examples/$output"
    fi
    echo
}
prepare_in prepare_sqroot sqroot contest/sqroot/SQROOT.DAT contest/sqroot/SQROOT.ORI --points 10,20,15,25,30
prepare_in prepare_details details contest/details/DETAILS.DAT contest/details/DETAILS.ORI --points 10,20,30
prepare_in prepare_details_data details contest/details/DETAILS.ORI contest/details/DETAILS.DAT --from-reference
# --- end of jury prepare ---

# --- jury judge on the example room ---
# jury copies each answer into a scratch folder of its own and changes
# nothing in examples/, so it runs there. Every task judges the one room of
# the contest folder; ABC has no reference file, its task folder stands in
# the reference folder's place.
# judge_room TASK [OPTION...]: every contestant folder of contest/room.
judge_room() {
    task=$1
    shift
    echo "== jury judge $task contest/$task contest/room/*${*:+ $*} =="
    if [ ! -x "$bin_dir/jury" ]; then
        echo "(jury is not built)"
    elif [ ! -d "$examples_dir/contest/$task" ] || [ ! -d "$examples_dir/contest/room" ]; then
        echo "(examples/contest/$task or examples/contest/room is missing)"
    else
        (cd "$examples_dir" && "$bin_dir/jury" judge "$task" "contest/$task" contest/room/* "$@")
        echo "[jury judge ended with exit code $?]"
    fi
    echo
}
judge_room sqroot
judge_room sqroot --line-ends crlf
judge_room details
judge_room abc
# --- end of jury judge ---

# --- jury contest on the example contest ---
# The whole contest folder at once: the standings on standard output and the
# standings page in the demo's own folder, where it runs (jury writes nothing
# into the contest folder). The example's appeals.toml changes one result
# after judging; the standings as published before it (a copy of the contest
# without appeals.toml, its JSON kept) are what --compare compares with.
echo "== jury contest examples/contest --compare published.json --html standings.html =="
if [ -x "$bin_dir/jury" ]; then
    cp -R "$examples_dir/contest" "$scratch_dir/published_contest"
    rm "$scratch_dir/published_contest/appeals.toml"
    (cd "$scratch_dir" && "$bin_dir/jury" contest published_contest --json published.json >/dev/null 2>&1)
    echo "(published.json: the standings before appeals.toml, exit code $?)"
    # Through a file: on a terminal the table's notes would be cut to its
    # width, and the demo shows them whole whatever the terminal.
    (cd "$scratch_dir" && "$bin_dir/jury" contest "$examples_dir/contest" --compare published.json --html standings.html \
        >"$scratch_dir/standings.txt")
    exit_code=$?
    cat "$scratch_dir/standings.txt"
    echo "[jury contest ended with exit code $exit_code]"
else
    echo "(jury is not built)"
fi
# --- end of jury contest ---

# --- jury run on the example programs ---
echo
# Each contestant's program is compiled and run in the sandbox, in a scratch
# folder of its own; the CPU seconds and peak memory differ a little from
# run to run. A CPU limit of one second keeps the slow program short.
# The contest folder's task folders are the reference folders.
# run_programs TASK [OPTION...]: every contestant folder of programs/TASK.
run_programs() {
    task=$1
    shift
    echo "== jury run $task contest/$task programs/$task/*${*:+ $*} =="
    if [ ! -x "$bin_dir/jury" ]; then
        echo "(jury is not built)"
    else
        (cd "$examples_dir" && "$bin_dir/jury" run "$task" "contest/$task" programs/"$task"/* "$@")
        echo "[jury run ended with exit code $?]"
    fi
    echo
}
run_programs sqroot --cpu-limit 1
run_programs details --cpu-limit 1
run_programs abc --cpu-limit 1
# --- end of jury run ---
