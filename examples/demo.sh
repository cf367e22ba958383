#!/bin/sh
# Runs each program of the package on the sample files. Every program runs in
# a scratch folder of its own with copies of the samples, never in examples/
# itself: root_solver writes "SQROOT.SOL", the very name of a contestant's
# answer. On a terminal the two test-based checkers wait for a key after their
# report; without one they end at once.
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

echo "== abc_checker on an accepted answer =="
run_in abc_accepted abc_checker abc/room/accepted/ABC.SOL
echo
echo "== abc_checker on a rejected answer =="
run_in abc_rejected abc_checker abc/room/rejected/ABC.SOL
echo

if [ -f "$examples_dir/sqroot/reference/SQROOT.DAT" ]; then
    echo "== root_solver on examples/sqroot/reference/SQROOT.DAT =="
    run_in root_solver root_solver sqroot/reference/SQROOT.DAT
    if [ -f "$scratch_dir/root_solver/SQROOT.SOL" ]; then
        echo "SQROOT.SOL written by root_solver:"
        cat "$scratch_dir/root_solver/SQROOT.SOL" | tr -d '\r'
    fi
    echo
fi

if [ -f "$examples_dir/sqroot/reference/SQROOT.ORI" ]; then
    echo "== root_checker on examples/sqroot/reference/SQROOT.ORI and room/sample/SQROOT.SOL =="
    run_in root_checker root_checker sqroot/reference/SQROOT.ORI sqroot/room/sample/SQROOT.SOL
    echo
fi

if [ -f "$examples_dir/details/reference/DETAILS.ORI" ]; then
    echo "== details_checker on examples/details/reference/DETAILS.ORI and room/sample/DETAILS.SOL =="
    run_in details_checker details_checker details/reference/DETAILS.ORI details/room/sample/DETAILS.SOL
    echo
fi

# --- jury check on the reference folders ---
# jury only reads the reference folders, so it runs on examples/ itself.
for reference in sqroot/reference details/reference; do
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
