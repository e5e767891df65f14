#!/usr/bin/env python3
"""Peak memory (max RSS) of a door start and of `muralmaker-gallery list` on a damaged
mural.dat at the read cap (8 MiB of commas, of lone CRs, of CR-ended empty items), beside
an honest 80-record gallery.

The door runs as a board starts it (DOOR.SYS, /FD, pipes); the caller answers the terminal
probe, passes the intro, declines help and quits at the main menu.

    bench/measure_gallery_memory.py [build-dir]
"""
import os
import re
import select
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
CAP = 8 << 20
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

DOOR_SYS = ["COM1:", "38400", "8", "1", "38400", "y", "N", "N", "N", "Ada Lovelace",
            "London, UK", "555-0100", "555-0101", "ENGINE", "50", "12", "12/01/26", "3600",
            "60", "gr", "24", "N", "1,2,3", "1", "12/31/27", "42", "Z", "3", "7", "0", "9999",
            "12/10/15", "C:\\BBS", "C:\\BBS\\GEN", "Sysop Sam", "Ada", "00:00", "Y", "Y", "Y",
            "7", "0", "12/01/26", "10:00", "09:00", "999", "0", "100", "200", "first call",
            "5", "9"]

GALLERIES = {
    "80 honest records": b"".join(b'"Picture %d","pw%d","%d"\r\n' % (i, i, i)
                                  for i in range(1, 81)),
    "8 MiB of commas": b"," * CAP,
    "8 MiB of lone CRs": b"\r" * CAP,
    "8 MiB of x CR (one item a line)": b"x\r" * (CAP // 2),
}


def max_rss_kib(time_output):
    match = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", time_output)
    return int(match.group(1)) if match else -1


def door_start(work, gallery):
    board = os.path.join(work, "board")
    os.makedirs(board, exist_ok=True)
    with open(os.path.join(board, "door.sys"), "wb") as f:
        f.write("".join(line + "\r\n" for line in DOOR_SYS).encode())
    config = os.path.join(board, "mural.cfg")
    with open(config, "wb") as f:
        f.write(("%s\r\nTest Board\r\nJane\r\nDoe\r\n" % os.path.join(board, "DOOR.SYS")).encode())
    env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME="@2026-12-01 10:01:00")
    door = subprocess.Popen(["/usr/bin/time", "-v", os.path.join(BUILD, "muralmaker"), config,
                             "/FD"], cwd=gallery, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    seen = b""
    script = [(b"\x1b[6n", b"\x1b[1;1R"), (b"Press (", b"\r"), (b"Do you need help", b"N"),
              (b"Your Choice? ", b"Q")]
    deadline = time.monotonic() + 120
    for text, keys in script:
        while text not in seen and time.monotonic() < deadline:
            ready, _, _ = select.select([door.stdout], [], [], 1)
            if ready:
                chunk = os.read(door.stdout.fileno(), 65536)
                if not chunk:
                    break
                seen += chunk
        if text not in seen:
            door.kill()
            return "no %r" % text
        seen = seen[seen.index(text) + len(text):]
        door.stdin.write(keys)
        door.stdin.flush()
    door.stdin.close()
    while os.read(door.stdout.fileno(), 65536):
        pass
    door.wait()
    return max_rss_kib(door.stderr.read())


def tool_list(gallery):
    result = subprocess.run(["/usr/bin/time", "-v", os.path.join(BUILD, "muralmaker-gallery"),
                             "--dir", gallery, "list"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    return max_rss_kib(result.stderr)


def main():
    for name, bytes_ in GALLERIES.items():
        with tempfile.TemporaryDirectory(prefix="gallery-memory-") as work:
            gallery = os.path.join(work, "gallery")
            os.mkdir(gallery)
            with open(os.path.join(gallery, "mural.dat"), "wb") as f:
                f.write(bytes_)
            start = door_start(work, gallery)
            listed = tool_list(gallery)
            print("%-34s door start: %s KiB max RSS; list: %s KiB max RSS" % (name, start, listed))


if __name__ == "__main__":
    main()
