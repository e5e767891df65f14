#!/usr/bin/env python3
"""Replace passwords an attacker gets tested in an hour through the telnet launcher.

The launcher (and every door it starts) runs under libfaketime sixty times as fast, so an
hour of the door's clock passes in a minute. One telnet caller after another goes straight
for slot 1's replace password, as fast as the door answers, until the hour is over; the
figure is how many guesses the door actually tested (asked for and checked).

    bench/measure_guess_rate.py [build-dir] [door-minutes]
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
DOOR_MINUTES = int(sys.argv[2]) if len(sys.argv) > 2 else 60
SPEED = 60
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Caller:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.seen = b""

    def expect(self, *texts):
        """Which of `texts` arrives first; None when the line closes."""
        while True:
            for i, text in enumerate(texts):
                at = self.seen.find(text)
                if at >= 0:
                    self.seen = self.seen[at + len(text):]
                    return i
            try:
                chunk = self.sock.recv(65536)
            except (socket.timeout, ConnectionError):
                return None
            if not chunk:
                return None
            self.seen += chunk

    def send(self, data):
        try:
            self.sock.sendall(data)
        except (BrokenPipeError, ConnectionError):
            pass


def main():
    work = tempfile.mkdtemp(prefix="guess-rate-")
    gallery = os.path.join(work, "gallery")
    os.mkdir(gallery)
    picture = os.path.join(work, "art.ans")
    with open(picture, "wb") as f:
        f.write(b"\x1b[1;33mTARGET\r\n")
    subprocess.run([os.path.join(BUILD, "muralmaker-gallery"), "--dir", gallery, "add",
                    picture, "Target"], input=b"Zq9-never\n", check=True,
                   stdout=subprocess.DEVNULL)

    port = free_port()
    env = dict(os.environ, TMPDIR=work, LD_PRELOAD=FAKETIME_LIB,
               FAKETIME="+0 x%d" % SPEED, FAKETIME_DONT_FAKE_MONOTONIC="1")
    launcher = subprocess.Popen(
        [os.path.join(BUILD, "muralmaker-telnetd"), "--port", str(port), "--gallery", gallery,
         "--door", os.path.join(BUILD, "muralmaker")],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)

    tested = refused = calls = 0
    deadline = time.monotonic() + DOOR_MINUTES * 60 / SPEED
    while time.monotonic() < deadline:
        calls += 1
        caller = Caller(port)
        if caller.expect(b"Your name: ") is None:
            continue
        caller.send(b"Mallory\r\n")
        if caller.expect(b"\x1b[6n") is None:
            continue
        caller.send(b"\x1b[1;1R")
        caller.expect(b"Press")
        caller.send(b"\r")
        caller.expect(b"Do you need help")
        caller.send(b"N")
        if caller.expect(b"Your Choice? ") is None:
            continue
        while time.monotonic() < deadline:
            caller.send(b"R")
            if caller.expect(b"replace? ") is None:
                break
            caller.send(b"1\r")
            asked = caller.expect(b"Please enter Password: ", b"takes no password until")
            if asked is None:
                break
            if asked == 1:
                refused += 1
                caller.expect(b"Press")
                caller.send(b"\r")
            else:
                tested += 1
                caller.send(b"guess%d\r" % tested)
                if caller.expect(b"Press", b"Thank you") != 0:
                    break
                caller.send(b"\r")
            if caller.expect(b"Your Choice? ") is None:
                break
        caller.sock.close()

    launcher.terminate()
    launcher.wait()
    log = open(os.path.join(gallery, "MURAL.KIK"), "rb").read()
    print("door minutes: %d, calls: %d, guesses tested: %d, refused while locked: %d, "
          "failures logged: %d, lockouts logged: %d"
          % (DOOR_MINUTES, calls, tested, refused, log.count(b"failed password request"),
             log.count(b"takes no password")))
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
