#!/usr/bin/env bash
# Writes cmake/startup-code-order.txt: the functions of App and the host that start-up and the
# first 10 s of idle run, in the order they first run. The app and bench presets hand it to lld
# (--symbol-ordering-file, see KESTRO_CODE_LAYOUT in CMakeLists.txt), which lays those functions
# out side by side, so that the kernel's fault-around maps few pages of code that start-up does
# not run. Regenerate it after start-up changed much (new screens, providers, start-up steps):
#   scripts/startup-code-order.sh
# A stale file costs only locality, never correctness: lld skips names it no longer finds and
# places functions the file does not name after the listed ones, as it would without a file.
#
# How: an instrumented build of the app preset in build/code-order (clang
# -fsanitize-coverage=func,trace-pc-guard, with scripts/startup-code-recorder.c noting each
# function's first entry) runs under Xvfb with a fresh home, once for the first launch and once
# more as every later launch runs, each through start-up (its player warm-up included, as the
# app does by default) and 10 s of idle after the first frame. The addresses are mapped to
# symbols with nm on the instrumented binaries; the later launch's order comes first, then
# what only the first launch ran.
# Usage: scripts/startup-code-order.sh [jobs]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs="${1:-$(nproc)}"
build=build/code-order
out=cmake/startup-code-order.txt
mkdir -p "$build/recorder"
recorder="$PWD/$build/recorder/libkestro_code_recorder.so"
clang -O2 -fPIC -shared -o "$recorder" scripts/startup-code-recorder.c -lpthread
flags="-fsanitize-coverage=func,trace-pc-guard"
# Coverage alone makes clang link its sanitizer runtime into executables, whose weak hooks would
# take the calls from the recorder.
no_runtime="-fno-sanitize-link-runtime"
cmake --preset app -B "$build" -DKESTRO_CODE_LAYOUT=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_C_STANDARD_LIBRARIES="$recorder" -DCMAKE_CXX_STANDARD_LIBRARIES="$recorder" \
  -DCMAKE_EXE_LINKER_FLAGS="$no_runtime" -DCMAKE_SHARED_LINKER_FLAGS="$no_runtime" \
  -DCMAKE_MODULE_LINKER_FLAGS="$no_runtime" >/dev/null
ninja -C "$build" -j "$jobs" Kestro

traces="$build/traces"
rm -rf "$traces" "$build/home"
mkdir -p "$traces"
export KESTRO_LAN_DISCOVERY=off
export XDG_DATA_HOME="$PWD/$build/home/data" XDG_CONFIG_HOME="$PWD/$build/home/config"
export XDG_CACHE_HOME="$PWD/$build/home/cache"
export LD_LIBRARY_PATH="$build/recorder${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# One launch: start-up, 10 s after the first frame, then the recorder writes and the app is ended.
trace_launch() {
  local name="$1" dir="$traces/$1" log="$traces/$1.log"
  mkdir -p "$dir"
  KESTRO_CODE_TRACE_DIR="$PWD/$dir" KESTRO_CODE_TRACE_STOP="$PWD/$dir/stop" \
    xvfb-run -a -s "-screen 0 1920x1080x24" \
    sh -c 'echo $$ >"$0"; exec "$1"' "$dir/pid" "$build/bin/Kestro" >"$log" 2>&1 &
  local runner=$!
  for _ in $(seq 1 1200); do
    grep -q "first frame of the root view" "$log" && break
    sleep 0.05
  done
  if ! grep -q "first frame of the root view" "$log"; then
    kill "$(cat "$dir/pid")" || true
    echo "$name: no first frame, see $log" >&2
    exit 1
  fi
  sleep 10
  touch "$dir/stop"
  for _ in $(seq 1 200); do
    compgen -G "$dir/trace-*.txt" >/dev/null && break
    sleep 0.05
  done
  sleep 1 # child processes (the thumbnail worker) write theirs beside it
  kill "$(cat "$dir/pid")" || true
  wait "$runner" || true
}
trace_launch first
trace_launch later

python3 - "$build/bin" "$out" "$traces/later" "$traces/first" <<'EOF'
import bisect, glob, os, subprocess, sys

bin_dir, out, *trace_dirs = sys.argv[1:]
binaries = {os.path.realpath(os.path.join(bin_dir, n)): n for n in ("libkestro_app.so", "Kestro")}

def loads(path):
    # LOAD segments: (file offset, virtual address, file size)
    text = subprocess.run(["readelf", "-lW", path], capture_output=True, text=True, check=True).stdout
    return [(int(f[1], 16), int(f[2], 16), int(f[4], 16))
            for f in (line.split() for line in text.splitlines()) if f and f[0] == "LOAD"]

def functions(path):
    # Sorted start addresses, and for each the end and every name at that address.
    text = subprocess.run(["nm", "--defined-only", "--no-demangle", "-n", "-S", path],
                          capture_output=True, text=True, check=True).stdout
    # clang gives coroutine bodies (.resume) no size: those reach to the next symbol.
    by_start = {}
    for line in text.splitlines():
        f = line.split()
        if len(f) == 3:
            f.insert(1, "0")
        if len(f) == 4 and f[2] in "tTwW":
            start, size = int(f[0], 16), int(f[1], 16)
            end, names = by_start.get(start, (start, []))
            by_start[start] = (max(end, start + size), names + [f[3]])
    starts = sorted(by_start)
    spans = [by_start[s] for s in starts]
    for i, (end, names) in enumerate(spans):
        if end == starts[i] and i + 1 < len(starts):
            spans[i] = (starts[i + 1], names)
    return starts, spans

tables = {path: (loads(path), functions(path)) for path in binaries}

def symbols_of(trace):
    maps, found = [], []
    for line in open(trace):
        if line.startswith("M "):
            f = line[2:].split(maxsplit=5)
            if len(f) == 6 and os.path.realpath(f[5].strip()) in tables:
                lo, hi = (int(x, 16) for x in f[0].split("-"))
                maps.append((lo, hi, int(f[2], 16), os.path.realpath(f[5].strip())))
        elif line.startswith("P "):
            pc = int(line[2:], 16)
            for lo, hi, offset, path in maps:
                if lo <= pc < hi:
                    segments, (starts, spans) = tables[path]
                    file_offset = pc - lo + offset
                    vaddr = next((file_offset - o + v for o, v, size in segments
                                  if o <= file_offset < o + size), None)
                    if vaddr is None:
                        break
                    i = bisect.bisect_right(starts, vaddr) - 1
                    if i >= 0 and vaddr < spans[i][0]:
                        found.extend(spans[i][1])
                    break
    return found

order, seen = [], set()
counts = []
for trace_dir in trace_dirs:
    before = len(order)
    for trace in sorted(glob.glob(os.path.join(trace_dir, "trace-*.txt"))):
        for name in symbols_of(trace):
            if name not in seen:
                seen.add(name)
                order.append(name)
    counts.append(len(order) - before)
if not counts[0]:
    sys.exit("no function of App was recorded")
with open(out, "w") as f:
    f.write("# The functions start-up and its first 10 s of idle run, in first-run order (later launches\n"
            "# first, then what only the first launch runs). Written by scripts/startup-code-order.sh;\n"
            "# a stale list costs only code locality, never correctness.\n")
    f.write("\n".join(order) + "\n")
print(f"{out}: {counts[0]} names from a later launch, {counts[1]} more from the first one")
EOF
