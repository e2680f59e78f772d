#!/usr/bin/env bash
# What the running application costs the desktop: a release build of the real program, signed in
# at the local service with its session in an unlocked keyring on a private bus, on an Xvfb of its
# own with a compositor and the light sensor on a fake sysfs tree at room light; then xpenguins and
# oneko on the same server. Each program runs alone during its window, so that the X server's and
# the compositor's share belong to it. For every state and scale it prints the share of a core,
# the wake-ups a second (voluntary and involuntary context switches of all its threads), the X
# server's and the compositor's share of a core, and resident memory.
# States: awake at the idle draw rate (1x and 2x), hidden (the showPet preference off), signed out,
# and asleep (15 minutes without petting; TESSIV_BENCH_ASLEEP=1 adds it, at 1x).
# TESSIV_BENCH_WINDOW sets the measured seconds (default 30); TESSIV_BENCH_THREADS=1 adds, under
# each row of the pet, its threads' wake-ups a second by thread name; TESSIV_BENCH_STATES picks
# rows by state and scale (say "idle-1 hidden-1"), TESSIV_BENCH_PEERS=0 leaves out the peers, and
# TESSIV_BENCH_PROGRAM measures another build of the program in place of this tree's.
# Goals: awake and idle at most 0.35 % of a core at 1x and 0.6 % at 2x with at most 30 wake-ups a
# second; hidden or signed out at most 0.03 % and 6 wake-ups a second; asleep at most 0.1 %;
# resident memory at rest at most 40 MiB.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${TESSIV_BENCH_ON_BUS:-}" ]; then
    "$top/scripts/install-deps"
    build="$top/build/release"
    # The folder's other options are left as they are: the benchmarks may share it.
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --parallel "${TESSIV_JOBS:-$(nproc)}" --target tessiv tessiv-local-service >/dev/null
    # A session bus of its own with an unlocked keyring, where the application keeps its session.
    TESSIV_BENCH_ON_BUS=1 exec "$top/scripts/with-keyring" bash "$0" "$@"
fi
build="$top/build/release"
program=${TESSIV_BENCH_PROGRAM:-$build/App/Main/tessiv}   # another build of it, to compare
service="$build/Tools/LocalService/tessiv-local-service"
window=${TESSIV_BENCH_WINDOW:-30}
warmup=5
asleep=${TESSIV_BENCH_ASLEEP:-0}
neko=$(command -v oneko || echo /usr/games/oneko)   # Debian keeps games out of the usual PATH

run=$(mktemp -d /tmp/tessiv-bench.XXXXXX)
pids=()
stop_all() {
    # Most have ended already; under errexit a failed kill or wait would end the script with 1 here.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$run"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# No screen saver: it would blank the screen during the quarter of an hour the pet takes to fall asleep.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension Composite -s 0 3>"$run/display" >/dev/null 2>&1 &
xserver=$!
pids+=("$xserver")
for _ in $(seq 50); do [ -s "$run/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$run/display")"
xcompmgr >/dev/null 2>&1 &
compositor=$!
pids+=("$compositor")
sysfs="$run/sys/bus/iio/devices/iio:device0"
mkdir -p "$sysfs"
echo als >"$sysfs/name"
echo 300 >"$sysfs/in_illuminance_input"

# The local service on a free port, with a key only it and the application get.
TESSIV_SUPABASE_KEY=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
export TESSIV_SUPABASE_KEY
mkdir -p "$run/service"
XDG_CACHE_HOME="$run/service" "$service" --port 0 >"$run/service.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do grep -q 'TESSIV_SUPABASE_URL=' "$run/service.out" && break; sleep 0.1; done
TESSIV_SUPABASE_URL=$(sed -n 's/.*TESSIV_SUPABASE_URL=\([^ ]*\).*/\1/p' "$run/service.out" | head -n1)
export TESSIV_SUPABASE_URL

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
# Per thread, so that a thread ending within the window (an idle pool thread expires after 30 s)
# takes away nothing counted before it ended.
switches() {
    for task in /proc/"$1"/task/*; do
        awk -v tid="${task##*/}" '/^Name:/ {name = $2} /ctxt_switches/ {n += $2} /^voluntary_ctxt_switches/ {v = $2}
            END {print tid, n, name, v}' "$task/status" 2>/dev/null
    done
}
switch_rate() { awk -v window="$window" 'NR == FNR {before[$1] = $2; next} {n += $2 - ($1 in before ? before[$1] : 0)} END {print n / window}' "$1" "$2"; }
# Wake-ups a second of each thread name, busiest first, and how many of them the thread slept
# for itself (the rest are other programs' load taking the core from it).
thread_rates() {
    awk -v window="$window" 'NR == FNR {before[$1] = $2; slept[$1] = $4; next}
        {n[$3] += $2 - ($1 in before ? before[$1] : 0); v[$3] += $4 - ($1 in slept ? slept[$1] : 0)}
        END {for (name in n) if (n[name] > 0) printf "    %-20s %7.1f /s  (%.1f /s its own sleeps)\n", name, n[name] / window, v[name] / window}' "$1" "$2" | sort -k2 -nr
}
share() { echo "($2 - $1) * 100 / ($ticks * $window)" | bc -l; }

# Measures the process for one window beside the X server and the compositor, and prints one line.
measure_pid() {
    local state=$1 scale=$2 name=$3 pid=$4
    local a x c
    a=$(cpu "$pid") x=$(cpu "$xserver") c=$(cpu "$compositor")
    switches "$pid" >"$run/switches.before"
    sleep "$window"
    switches "$pid" >"$run/switches.after"
    printf '%-10s %-3s %-10s %7.3f %%  %7.1f /s  X %6.3f %%  compositor %6.3f %%  %6s MiB\n' \
        "$state" "$scale" "$name" "$(share "$a" "$(cpu "$pid")")" "$(switch_rate "$run/switches.before" "$run/switches.after")" \
        "$(share "$x" "$(cpu "$xserver")")" "$(share "$c" "$(cpu "$compositor")")" "$(rss "$pid")"
    if [ "${TESSIV_BENCH_THREADS:-0}" != 0 ] && [ "$name" = tessiv ]; then
        thread_rates "$run/switches.before" "$run/switches.after"
    fi
}

# One state of the pet: settings as the defaults file's JSON, signed in or out, at a scale.
count=0
measure() {
    local state=$1 settings=$2 signed=$3 scale=$4 wait=$5
    local home="$run/$state-$scale"
    case " ${TESSIV_BENCH_STATES:-$state-$scale} " in *" $state-$scale "*) ;; *) return 0 ;; esac
    count=$((count + 1))
    mkdir -p "$home/config" "$home/data" "$home/cache"
    printf '%s\n' "$settings" >"$home/config/com.halvane.tessiv.json"
    if [ "$signed" = in ]; then
        /usr/bin/python3 "$top/bench/App/sign-in.py" "$TESSIV_SUPABASE_URL" "$TESSIV_SUPABASE_KEY" \
            "bench$count@example.com" "$run/service.out" "bench_cat$count"
    else
        /usr/bin/python3 "$top/bench/App/sign-in.py" "$TESSIV_SUPABASE_URL" --forget
    fi
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
        QT_SCALE_FACTOR="$scale" TESSIV_SYSFS_ROOT="$run/sys" "$program" >"$home/tessiv.log" 2>&1 &
    local tessiv=$!
    pids+=("$tessiv")
    sleep "$((warmup + wait))"
    measure_pid "$state" "${scale}x" tessiv "$tessiv"
    kill -TERM "$tessiv" 2>/dev/null || true
    wait "$tessiv" 2>/dev/null || true
}

peer() {
    "$@" >/dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    sleep "$warmup"
    measure_pid peer 1x "$(basename "$1")" "$pid"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

guide='"pettingGuideShown": {"bool": true}'   # the guide's own preview would be measured too
echo "each over ${window} s, after ${warmup} s to settle: share of a core, wake-ups, X server, compositor, resident memory"
measure idle "{$guide}" in 1 0
measure idle "{$guide}" in 2 0
measure hidden "{$guide, \"showPet\": {\"bool\": false}}" in 1 0
measure signed-out "{$guide}" out 1 0
if [ "$asleep" != 0 ]; then
    measure asleep "{$guide}" in 1 910
fi
if [ "${TESSIV_BENCH_PEERS:-1}" != 0 ]; then
    peer xpenguins -q
    peer "$neko"
fi
