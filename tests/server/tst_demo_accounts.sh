#!/usr/bin/env bash
# scripts/run's account step: a database it did not create is never deleted or changed, and new
# passwords are shown only when it creates one.
set -u
tool="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Someone's real database, no credentials file beside it.
echo "precious" > "$dir/real.db"
out="$("$tool" "$dir/real.db" "$dir/real.db.credentials" 2>"$dir/err")" || fail "tool failed"
[ "$(cat "$dir/real.db")" = precious ] || fail "an existing database was changed"
[ -z "$out" ] || fail "offered credentials for a database it did not create"
[ ! -e "$dir/real.db.credentials" ] || fail "wrote credentials for a foreign database"
grep -q "not created" "$dir/err" || fail "did not say whose database it is"

# A new database: passwords shown once, kept 0600, named for that database.
out="$("$tool" "$dir/new.db" "$dir/new.creds" 2>"$dir/err")" || fail "tool failed"
[ "$out" = "$dir/new.creds" ] || fail "no credentials for the new database"
[ "$(stat -c %a "$dir/new.creds")" = 600 ] || fail "credentials readable by others"
grep -q "admin / " "$dir/err" || fail "passwords not shown on the first start"
pw="$(sed -n 's/^VIRUD_ADMIN_PASSWORD=//p' "$dir/new.creds")"
[ -n "$pw" ] || fail "no admin password kept"

# The server created it; the next start shows no password but finds the file.
touch "$dir/new.db"
out="$("$tool" "$dir/new.db" "$dir/new.creds" 2>"$dir/err")" || fail "tool failed"
[ "$out" = "$dir/new.creds" ] || fail "credentials lost on the second start"
grep -q "$pw" "$dir/err" && fail "password printed again"
[ -e "$dir/new.db" ] || fail "database deleted"
echo "1 passed, 0 failed"
