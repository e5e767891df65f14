#!/usr/bin/env bash
# The Debian package on a throw-away root: the machine's own root seen through an overlay
# in a mount namespace of its own, so nothing reaches the real system. There it is
# installed with apt-get, its programs and the launcher's unit run as installed, and it is
# purged again: nothing of it may stay but the gallery folder and the user, kept on purpose.
# Also: its dependencies resolve from the archive for a machine that has nothing installed.
# Run as root (scripts/test does): tests/package/install_test.sh PACKAGE.deb
set -euo pipefail

fail() {
  echo "package test: $*" >&2
  exit 1
}

deb=$(realpath "${1:?the package}")
[ "$(id -u)" -eq 0 ] || fail "needs root for its mounts"
if [ "${MURAL_PACKAGE_NAMESPACE:-}" != yes ]; then
  MURAL_PACKAGE_NAMESPACE=yes exec unshare --mount --propagation private "$0" "$deb"
fi

work=$(mktemp -d /tmp/mural-package-XXXXXX)
root=$work/root
launcher=
cleanup() {
  [ -n "$launcher" ] && kill "$launcher" 2>/dev/null
  for mount in "$root/tmp" "$root/run" "$root/proc" "$root/dev" "$root"; do
    umount -l "$mount" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for needed in lrzsz libcrypt1 libansilove1 libc6 libstdc++6 passwd; do
  grep -qxF "$needed" <<<"$names" || fail "Depends lacks $needed: $depends"
done

# What apt would install on a machine with an empty package list: the package and every
# dependency, all found in the archive.
: >"$work/empty-status"
apt-get install --simulate -o Dir::State::status="$work/empty-status" "$deb" >"$work/simulated" \
  2>&1 || fail "dependencies do not resolve: $(tail -5 "$work/simulated")"
for package in muralmaker lrzsz libansilove1 libcrypt1; do
  grep -q "^Inst $package " "$work/simulated" || fail "a fresh install would not bring $package"
done

mkdir -p "$root" "$work/upper" "$work/scratch"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/scratch" "$root"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount -t tmpfs tmpfs "$root/run"
mount -t tmpfs tmpfs "$root/tmp"
cp "$deb" "$root/tmp/"
in_root apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" \
  >"$work/install.log" 2>&1 || fail "apt-get install failed: $(tail -5 "$work/install.log")"
listed=$(in_root dpkg -L muralmaker)

# The installed programs, pages and files.
[ "$(in_root muralmaker --version)" = "muralmaker $version" ] || fail "muralmaker --version"
[ "$(in_root muralmaker-gallery --version)" = "muralmaker-gallery $version" ] ||
  fail "muralmaker-gallery --version"
[ "$(in_root muralmaker-telnetd --version)" = "muralmaker-telnetd $version" ] ||
  fail "muralmaker-telnetd --version"
in_root muralmaker-gallery --help | grep -q "^Usage: muralmaker-gallery" ||
  fail "muralmaker-gallery --help"
for page in muralmaker muralmaker-gallery muralmaker-telnetd; do
  file=/usr/share/man/man1/$page.1
  [ -f "$root$file" ] || fail "no man page $file"
  warnings=$(groff -man -Tutf8 -ww -z "$root$file" 2>&1)
  [ -z "$warnings" ] || fail "$file: $warnings"
done
[ -f "$root/usr/share/doc/muralmaker/README.md" ] || fail "no README"
examples=$(ls "$root"/usr/share/doc/muralmaker/examples/*.cfg | wc -l)
[ "$examples" -eq 10 ] || fail "$examples example configurations, not one per drop-file kind"
IFS=: read -r _ _ uid _ _ home shell < <(in_root getent passwd muralmaker) ||
  fail "no user muralmaker"
[ "$uid" -lt 1000 ] && [ "$shell" = /usr/sbin/nologin ] || fail "muralmaker is no system user"

# The launcher's unit: systemd runs it where systemd runs; here its command line is run
# the way the unit says: as its user, in its state folder, with a private /tmp.
unit=/usr/lib/systemd/system/muralmaker-telnetd@.service
[ -f "$root$unit" ] || fail "no unit $unit"
if command -v systemd-analyze >/dev/null; then
  in_root systemd-analyze verify "muralmaker-telnetd@2323.service" >"$work/verify" 2>&1 ||
    fail "systemd-analyze verify: $(cat "$work/verify")"
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
unit_value() { sed -n "s/^$1=//p" "$root$unit" | sed "s/%i/$port/g"; }
[ "$(unit_value User)" = muralmaker ] || fail "the unit does not run as muralmaker"
gallery=$(unit_value WorkingDirectory)
[ "$gallery" = "/var/lib/$(unit_value StateDirectory)" ] || fail "gallery is not the state folder"
mkdir -p "$root$gallery"
in_root chown muralmaker:muralmaker "$gallery"
read -r -a command <<<"$(unit_value ExecStart)"
chroot "$root" setpriv --reuid=muralmaker --regid=muralmaker --init-groups \
  env -i PATH=/usr/bin:/bin LANG=C.UTF-8 sh -c 'cd "$1" && shift && exec "$@"' sh "$gallery" \
  "${command[@]}" 2>"$work/launcher.log" &
launcher=$!
python3 - "$port" >"$work/call.log" 2>&1 <<'EOF' || fail "the call: $(cat "$work/call.log")"
import socket, sys, time
deadline = time.time() + 30
while True:
    try:
        call = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=30)
        break
    except OSError:
        if time.time() > deadline: raise
        time.sleep(0.1)
seen = b""
def wait_for(text):
    global seen
    while text not in seen:
        chunk = call.recv(4096)
        if not chunk: raise SystemExit("the line closed before %r: %r" % (text, seen))
        seen += chunk
wait_for(b"Your name: ")
call.sendall(b"Ann Lee\r\n")
wait_for(b"\x1b[6n")  # the door on the line: its terminal probe
call.close()
EOF
for _ in $(seq 100); do
  grep -q '"Ann Lee" ended' "$work/launcher.log" && break
  sleep 0.1
done
grep -q '"Ann Lee" started' "$work/launcher.log" || fail "no call: $(cat "$work/launcher.log")"
[ "$(in_root stat -c %U "$gallery/mural.dat")" = muralmaker ] ||
  fail "the door did not write its gallery as muralmaker"
kill -TERM "$launcher"
status=0
wait "$launcher" || status=$?
launcher=
[ "$status" -eq 0 ] || fail "the launcher ended with $status on SIGTERM: $(cat "$work/launcher.log")"

# Removed and purged: every file it brought is gone.
in_root apt-get purge -y -q muralmaker >"$work/purge.log" 2>&1 ||
  fail "apt-get purge failed: $(tail -5 "$work/purge.log")"
! in_root dpkg -s muralmaker >/dev/null 2>&1 || fail "still installed"
while read -r path; do
  [ -d "$root$path" ] && continue
  [ ! -e "$root$path" ] || fail "$path is left after the purge"
done <<<"$listed"
left=$(cd "$work/upper" && find . -path ./var/lib/muralmaker -prune -o -path ./tmp -prune \
  -o -name '*muralmaker*' -print)
[ -z "$left" ] || fail "left after the purge: $left"
echo "package test: muralmaker $version installed, run and purged on a throw-away root"
