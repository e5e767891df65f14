#!/usr/bin/env python3
"""Runs the real door as a board would (caller on standard input/output, /FD), waits at the
main menu and measures (1) the door's CPU use while the caller is idle at the prompt and
(2) the time from a key sent by the caller to the door's first byte in reply.

Usage: bench/idle_prompt_measure.py BUILD_DIR/muralmaker [idle seconds] [key presses]
"""
import os
import select
import subprocess
import sys
import tempfile
import time

DOOR_SYS = ["COM1:", "38400", "8", "1", "38400", "N", "N", "N", "N", "Ada Lovelace",
            "London", "555-0100", "555-0101", "ENGINE", "50", "12", "12/01/26", "3600", "60",
            "GR", "24", "N", "1", "1", "12/31/27", "42", "Z", "3", "7", "0", "9999", "12/10/15"]


def read_until(fd, needle, timeout):
    data = b""
    deadline = time.monotonic() + timeout
    while needle not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise TimeoutError("waited for %r; got %r" % (needle, data[-200:]))
        chunk = os.read(fd, 65536)
        if not chunk:
            raise EOFError("the door ended; last output %r" % data[-200:])
        data += chunk
        if b"\x1b[6n" in chunk:
            os.write(door_in, b"\x1b[1;1R")
    return data


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


binary = os.path.abspath(sys.argv[1])
idle_seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
presses = int(sys.argv[3]) if len(sys.argv) > 3 else 50

with tempfile.TemporaryDirectory() as work:
    with open(os.path.join(work, "gallery.cfg"), "w") as f:
        f.write("door.sys\r\nBench Board\r\nA\r\nB\r\n")
    with open(os.path.join(work, "door.sys"), "w") as f:
        f.write("\r\n".join(DOOR_SYS) + "\r\n")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work}
    proc = subprocess.Popen([binary, "gallery.cfg", "/FD"], cwd=work, env=env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, bufsize=0)
    door_in, door_out = proc.stdin.fileno(), proc.stdout.fileno()
    read_until(door_out, b"to Continue", 30)
    os.write(door_in, b"\r")
    read_until(door_out, b"help?", 30)
    os.write(door_in, b"N")
    read_until(door_out, b"Your Choice?", 30)
    time.sleep(0.5)

    before_cpu, before_wall = cpu_seconds(proc.pid), time.monotonic()
    time.sleep(idle_seconds)
    used, wall = cpu_seconds(proc.pid) - before_cpu, time.monotonic() - before_wall
    # Drain what the idle minute produced (status refreshes go to the local screen only).
    while select.select([door_out], [], [], 0.2)[0] and os.read(door_out, 65536):
        pass
    print("idle at the prompt: %.2f s CPU over %.1f s = %.3f %% of one core"
          % (used, wall, 100.0 * used / wall))

    latencies = []
    for _ in range(presses):
        start = time.perf_counter()
        os.write(door_in, b"x")  # not a menu choice: the door answers by asking again
        read_until(door_out, b"Your Choice?", 10)
        latencies.append((time.perf_counter() - start) * 1000.0)
        time.sleep(0.05)
    latencies.sort()
    print("key to reply over %d presses: median %.2f ms, 95th %.2f ms, max %.2f ms"
          % (len(latencies), latencies[len(latencies) // 2],
             latencies[int(len(latencies) * 0.95) - 1], latencies[-1]))
    os.write(door_in, b"Q")
    proc.stdin.close()
    proc.wait(timeout=20)
