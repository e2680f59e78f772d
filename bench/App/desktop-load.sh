#!/usr/bin/env bash
# What the running application costs the desktop: a release build of the real program on its own
# Xvfb with a compositor and the light sensor on a fake sysfs tree at room light, beside xpenguins
# and oneko in the same server. Over the same 30 s each one's share of a core and resident memory
# are reported, for three states of the pet: awake at the idle draw rate, stopped (the pet hidden
# by its preference) and asleep (15 minutes without petting; set TESSIV_BENCH_ASLEEP=0 to leave
# that out, as it takes a quarter of an hour).
# Goals: at the idle rate no more CPU than xpenguins; asleep or stopped no more than oneko; resident
# memory under 40 MiB.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
"$top/scripts/install-deps"
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSIV_TESTS=OFF -DTESSIV_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "${TESSIV_JOBS:-$(nproc)}" --target tessiv >/dev/null
program="$build/App/Main/tessiv"
window=30
neko=$(command -v oneko || echo /usr/games/oneko)   # Debian keeps games out of the usual PATH
warmup=5
asleep=${TESSIV_BENCH_ASLEEP:-1}

run=$(mktemp -d /tmp/tessiv-bench.XXXXXX)
pids=()
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$run"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# No screen saver: it would blank the screen during the quarter of an hour the pet takes to fall asleep.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp +extension Composite -s 0 3>"$run/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$run/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$run/display")"
xcompmgr >/dev/null 2>&1 &
pids+=($!)
sysfs="$run/sys/bus/iio/devices/iio:device0"
mkdir -p "$sysfs"
echo als >"$sysfs/name"
echo 300 >"$sysfs/in_illuminance_input"

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }

# One state of the pet: settings given as the defaults file's JSON, then the three programs side by
# side; after the warm-up (and the wait for sleep), the same window is measured for each.
measure() {
    local name=$1 settings=$2 wait=$3
    local home="$run/$name"
    mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
    chmod 700 "$home/runtime"
    printf '%s\n' "$settings" >"$home/config/com.halvane.tessiv.json"
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
        TESSIV_SYSFS_ROOT="$run/sys" "$program" >"$home/tessiv.log" 2>&1 &
    local tessiv=$!
    xpenguins -q >/dev/null 2>&1 &
    local penguins=$!
    "$neko" >/dev/null 2>&1 &
    local cat=$!
    pids+=("$tessiv" "$penguins" "$cat")
    sleep "$((warmup + wait))"
    local a b c
    a=$(cpu "$tessiv") b=$(cpu "$penguins") c=$(cpu "$cat")
    sleep "$window"
    printf '%-8s %-10s %6.1f %% of a core  %6s MiB\n' "$name" tessiv "$(echo "($(cpu "$tessiv") - $a) * 100 / ($ticks * $window)" | bc -l)" "$(rss "$tessiv")"
    printf '%-8s %-10s %6.1f %% of a core  %6s MiB\n' "$name" xpenguins "$(echo "($(cpu "$penguins") - $b) * 100 / ($ticks * $window)" | bc -l)" "$(rss "$penguins")"
    printf '%-8s %-10s %6.1f %% of a core  %6s MiB\n' "$name" oneko "$(echo "($(cpu "$cat") - $c) * 100 / ($ticks * $window)" | bc -l)" "$(rss "$cat")"
    kill -TERM "$tessiv" "$penguins" "$cat" 2>/dev/null || true
    wait "$tessiv" "$penguins" "$cat" 2>/dev/null || true
}

guide='"pettingGuideShown": {"bool": true}'   # the guide's own preview would be measured too
echo "over ${window} s, after ${warmup} s to settle:"
measure idle "{$guide}" 0
measure stopped "{$guide, \"showPet\": {\"bool\": false}}" 0
if [ "$asleep" != 0 ]; then
    measure asleep "{$guide}" 910
fi
