#!/bin/bash
# The start of a small run: qiro and qiro-expr on the sample (sample/QIRO-INPUT.DAT, and
# src/problem_file/QIRO-PROBLEM.DAT for qiro-expr), each in a run directory of its own on a
# memory file system (/dev/shm where there is one), against an empty process (/bin/true). For
# each program: the instructions of the whole process (valgrind --tool=callgrind), its system
# calls (strace -f -c), the dynamic loader's cycles (LD_DEBUG=statistics), and the page faults,
# processor time and elapsed time (perf stat -r, the programs in turn, ROUNDS rounds of REPS
# runs each: the medians of the rounds), the elapsed time also as the difference to the empty
# process. Counts need no quiet machine; the times do (the load average is printed).
#
# Usage: scripts/bench-start-up.sh [BUILD [OTHER_BUILD]]
#   BUILD        the build directory of the programs (default build)
#   OTHER_BUILD  a second build (of an earlier commit, say), whose programs run in the same
#                rounds, in turn with BUILD's, and appear as "<program>, other"
# Environment: QIRO_START_ROUNDS (default 20), QIRO_START_REPS (default 50).
# Needs perf and strace; valgrind for the instructions (a dash without it).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${QIRO_START_ROUNDS:-20}
reps=${QIRO_START_REPS:-50}
builds=("$(cd "${1:-$root/build}" && pwd)")
[ -n "$2" ] && builds+=("$(cd "$2" && pwd)")
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/qiro-start-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The programs: a label, the executable, and a run directory with the files given.
labels=() programs=() directories=()
add() {
  local directory="$work/run${#labels[@]}"
  labels+=("$1")
  programs+=("$2")
  shift 2
  mkdir -p "$directory"
  for file in "$@"; do cp "$file" "$directory/"; done
  directories+=("$directory")
}
add "empty process (true)" "$(type -P true)"
for build in "${builds[@]}"; do
  suffix=""
  [ "$build" != "${builds[0]}" ] && suffix=", other"
  add "qiro$suffix" "$build/qiro" "$root/sample/QIRO-INPUT.DAT"
  if [ -x "$build/qiro-expr" ]; then
    add "qiro-expr$suffix" "$build/qiro-expr" "$root/sample/QIRO-INPUT.DAT" \
      "$root/src/problem_file/QIRO-PROBLEM.DAT"
  fi
done

# The counts of program I, in its directory.
instructions() {
  if ! command -v valgrind >/dev/null; then echo "-"; return; fi
  (cd "${directories[$1]}" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "${programs[$1]}" </dev/null 2>&1 >/dev/null) | awk '/Collected/ { print $4 }'
}
system_calls() {
  (cd "${directories[$1]}" &&
    strace -f -c -o "$work/strace" "${programs[$1]}" </dev/null >/dev/null 2>&1)
  awk '$NF == "total" { print $4 }' "$work/strace"
}
loader_cycles() {
  (cd "${directories[$1]}" && LD_DEBUG=statistics "${programs[$1]}" </dev/null 2>&1 >/dev/null) |
    awk '/total startup time in dynamic loader/ { print $(NF - 1) }'
}

# perf stat's elapsed ms, processor ms and page faults of REPS runs of program I.
timed() {
  (cd "${directories[$1]}" && perf stat -e task-clock,page-faults -r "$reps" "${programs[$1]}" \
    </dev/null 2>&1 >/dev/null) |
    awk '/task-clock/ { cpu = $1 } /page-faults/ { faults = $1 }
         /time elapsed/ { elapsed = $1 * 1000 } END { print elapsed, cpu, faults }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "Start-up on the sample (load average $(cut -d' ' -f1-3 /proc/loadavg) at the start;" \
  "$rounds rounds of $reps runs of each program in turn, medians of the rounds)"
for _ in $(seq "$rounds"); do
  for i in "${!programs[@]}"; do echo "$i $(timed "$i")" >>"$work/times"; done
done
echo
echo "| program                    | instructions | system calls | loader cycles | page faults | processor ms | elapsed ms | above the empty process ms |"
echo "|----------------------------|--------------|--------------|---------------|-------------|--------------|------------|----------------------------|"
empty=$(awk '$1 == 0 { print $2 }' "$work/times" | median)
for i in "${!programs[@]}"; do
  elapsed=$(awk -v i="$i" '$1 == i { print $2 }' "$work/times" | median)
  cpu=$(awk -v i="$i" '$1 == i { print $3 }' "$work/times" | median)
  faults=$(awk -v i="$i" '$1 == i { print $4 }' "$work/times" | median)
  printf "| %-26s | %12s | %12s | %13s | %11s | %12.2f | %10.2f | %26.2f |\n" "${labels[$i]}" \
    "$(instructions "$i")" "$(system_calls "$i")" "$(loader_cycles "$i")" "$faults" "$cpu" \
    "$elapsed" "$(echo "$elapsed $empty" | awk '{ print $1 - $2 }')"
done
echo
echo "Load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
