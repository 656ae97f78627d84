#!/usr/bin/env bash
# Builds both Debian packages from this build tree, unpacks them into a scratch root as dpkg
# would install them, runs the server package's maintainer script there with the system
# commands it calls recorded, and checks the files, their modes and what the script did.
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail=0
check() { # description, command...
    local what="$1"; shift
    if "$@"; then :; else echo "FAIL: $what"; fail=1; fi
}

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
client=$(ls "$scratch"/out/dozuv-client_*.deb)
server=$(ls "$scratch"/out/virud-server_*.deb)
root="$scratch/root"
mkdir -p "$root"

# Control data as dpkg reads it.
field() { dpkg-deb -f "$1" "$2"; }
check "client package name" [ "$(field "$client" Package)" = dozuv-client ]
check "server package name" [ "$(field "$server" Package)" = virud-server ]
check "server depends on adduser" grep -q adduser <<<"$(field "$server" Depends)"
check "client depends on Qt" grep -q libqt6 <<<"$(field "$client" Depends)"
check "server does not need Qt" bash -c "! grep -q -i qt <<<\"$(field "$server" Depends)\""

# Files and modes as they lie in the archives (owner root unless said otherwise).
listing() { dpkg-deb -c "$1" | awk '{print $1, $2, $6}'; }
has() { # archive, mode, path
    grep -qx -- "$2 root/root ./${3#/}" <<<"$(listing "$1")" || { echo "  expected $2 root/root $3 in $(basename "$1")"; return 1; }
}
check "server binary" has "$server" -rwxr-xr-x /usr/bin/virud-server
check "config file readable by root and its group only" has "$server" -rw-r----- /etc/virud/virud.conf
check "systemd unit" has "$server" -rw-r--r-- /lib/systemd/system/virud-server.service
check "server man page" has "$server" -rw-r--r-- /usr/share/man/man8/virud-server.8
check "load generator" has "$server" -rwxr-xr-x /usr/bin/virud-load
check "load generator man page" has "$server" -rw-r--r-- /usr/share/man/man1/virud-load.1
check "client binary" has "$client" -rwxr-xr-x /usr/bin/dozuv-client
check "desktop entry" has "$client" -rw-r--r-- /usr/share/applications/dozuv-client.desktop
check "icon" has "$client" -rw-r--r-- /usr/share/icons/hicolor/scalable/apps/dozuv-client.svg

dpkg-deb -x "$client" "$root"
dpkg-deb -x "$server" "$root"
mkdir -p "$scratch/control"
dpkg-deb -e "$server" "$scratch/control"
check "config is a conffile" grep -qx /etc/virud/virud.conf "$scratch/control/conffiles"
for s in postinst prerm postrm; do
    check "$s is executable" [ -x "$scratch/control/$s" ]
    check "$s is valid shell" sh -n "$scratch/control/$s"
done

# The desktop entry starts the installed program with the installed icon.
desktop="$root/usr/share/applications/dozuv-client.desktop"
if command -v desktop-file-validate >/dev/null; then check "desktop entry valid" desktop-file-validate "$desktop"; fi
check "desktop Exec" grep -qx "Exec=dozuv-client" "$desktop"
check "desktop Icon" grep -qx "Icon=dozuv-client" "$desktop"

# The man pages are the programs' own --help, and man can lay them out.
check "man page carries the options" grep -qF -- '\-\-login\-timeout' "$root/usr/share/man/man8/virud-server.8"
if command -v man >/dev/null; then
    check "server man page renders" bash -c "MANWIDTH=80 man -l '$root/usr/share/man/man8/virud-server.8' 2>/dev/null | grep -q -- '--login-timeout'"
    check "load man page renders" bash -c "MANWIDTH=80 man -l '$root/usr/share/man/man1/virud-load.1' 2>/dev/null | grep -q -- '--clients'"
fi

# The unit runs the installed server as its own user with the installed configuration.
unit="$root/lib/systemd/system/virud-server.service"
check "unit user" grep -qx "User=virud" "$unit"
check "unit reads the config" grep -qx "ExecStart=/usr/bin/virud-server --config /etc/virud/virud.conf" "$unit"
if command -v systemd-analyze >/dev/null; then
    # Only the unit itself: the binary it names lies in the scratch root, not on this machine.
    out=$(systemd-analyze verify --root="$root" "$unit" 2>&1 || true)
    check "unit verifies ($out)" bash -c "! grep -qi -e 'unknown' -e 'invalid' <<<\"\$0\"" "$out"
fi

# The installed server accepts the installed configuration as it stands.
conf="$root/etc/virud/virud.conf"
sed -e "s|^db = .*|db = $scratch/data/virud.db|" -e "s|^listen = .*|listen = 127.0.0.1:1|" "$conf" >"$scratch/virud.conf"
check "server takes the shipped settings" bash -c "'$root/usr/bin/virud-server' --config '$scratch/virud.conf' --help >/dev/null"

# postinst configure, chrootless with the user and owner changes recorded instead of made.
shims="$scratch/shims"
mkdir -p "$shims"
log="$scratch/calls"
for cmd in adduser chown systemctl; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$cmd" "$log" >"$shims/$cmd"
done
printf '#!/bin/sh\nexit 2\n' >"$shims/getent" # no virud user yet
chmod +x "$shims"/*
touch "$log"
check "postinst configure succeeds" env PATH="$shims:$PATH" DPKG_ROOT="$root" sh -e "$scratch/control/postinst" configure
data="$root/var/lib/virud"
check "data folder exists" [ -d "$data" ]
check "data folder only its owner can enter" [ "$(stat -c %a "$data")" = 700 ]
check "config mode after postinst" [ "$(stat -c %a "$conf")" = 640 ]
check "system user created" grep -q -- "^adduser --system --group .*virud$" "$log"
check "data folder given to the user" grep -qx "chown virud:virud $data" "$log"
check "config given to its group" grep -qx "chown root:virud $conf" "$log"
check "certificate made at install" [ -s "$data/virud-cert.pem" ]
check "its key is the server's alone" [ "$(stat -c %a "$data/virud-key.pem")" = 600 ]
check "certificate given to the user" grep -qx "chown virud:virud $data/virud-cert.pem $data/virud-key.pem" "$log"
made="$(sha256sum "$data/virud-cert.pem")"
check "no service touched in a scratch root" bash -c "! grep -q systemctl '$log'"

# Run again with the user present: nothing is created twice.
: >"$log"
printf '#!/bin/sh\necho "virud:x:999:999::/var/lib/virud:/usr/sbin/nologin"\n' >"$shims/getent"
check "postinst reconfigure succeeds" env PATH="$shims:$PATH" DPKG_ROOT="$root" sh -e "$scratch/control/postinst" configure
check "user not added again" bash -c "! grep -q adduser '$log'"
check "certificate kept on reconfigure" [ "$(sha256sum "$data/virud-cert.pem")" = "$made" ]
check "TLS notes shipped" has "$server" -rw-r--r-- /usr/share/doc/virud-server/README.TLS

# Purge keeps the company's data.
check "postrm purge succeeds" env PATH="$shims:$PATH" DPKG_ROOT="$root" sh -e "$scratch/control/postrm" purge
check "data kept on purge" [ -d "$data" ]

exit $fail
