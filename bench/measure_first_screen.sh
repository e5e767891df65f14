#!/usr/bin/env bash
# Seconds from "scripts/run-local" in a fresh clone of this repository's HEAD to the door's
# first screen (its intro text on the terminal), with ccache off: what a sysop trying the
# door first waits. The Debian packages must already be installed. On a busy machine the
# CPU seconds tell more than the wall clock.
#   bench/measure_first_screen.sh
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/clone"
cd "$work/clone"
CCACHE_DISABLE=1 CMAKE_CXX_COMPILER_LAUNCHER= python3 - <<'PY'
import os, pty, select, signal, time
start = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm"
    os.execvp("scripts/run-local", ["scripts/run-local"])
seen, built = b"", None
# The door's first screen: its intro, or at least a screenful of its drawing.
def door_output():
    return seen.split(b"Built target muralmaker", 1)[1] if built is not None else b""
while b"MURALMAKER" not in door_output() and len(door_output()) < 2000:
    if not select.select([fd], [], [], 600)[0]:
        raise SystemExit("no first screen within 10 minutes")
    seen += os.read(fd, 65536)
    if built is None and b"Built target muralmaker" in seen:
        built = time.monotonic() - start
shown = time.monotonic() - start
os.kill(pid, signal.SIGTERM)
os.waitpid(pid, 0)
used = os.times()
cpu = used.children_user + used.children_system
load = os.getloadavg()[0]
print(f"door built after {built:.1f} s; first screen after {shown:.1f} s; "
      f"{cpu:.0f} s of CPU ({cpu / os.cpu_count():.0f} s on {os.cpu_count()} idle cores); "
      f"load average {load:.1f}")
PY
