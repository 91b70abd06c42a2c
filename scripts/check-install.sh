#!/usr/bin/env bash
# Checks an installation of velquor from its installed files only: the layout, the programs'
# --version and a decode, the manual shown by the installed velquor on the offscreen platform,
# the man pages, the desktop entry and metainfo, and the service's command line against
# velquor-sim meters (two starts: two recordings, none overwritten, SIGTERM closes each).
# Usage: scripts/check-install.sh PREFIX [ROOT]
#   PREFIX  where bin/velquor is (cmake --install --prefix PREFIX, or ROOT/usr for a package)
#   ROOT    the root that the unit's absolute paths are under (dpkg -x ROOT); default none
set -euo pipefail
prefix=$(cd "$1" && pwd)
root=${2:+$(cd "$2" && pwd)}
work=$(mktemp -d)
sim=
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}

# Waits until process $1 catches SIGTERM (its handler is in place), at most 30 s.
wait_for_sigterm_handler() {
  local pid=$1 caught
  for _ in $(seq 300); do
    [ -d "/proc/$pid" ] || return 1
    caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    (((0x$caught >> 14) & 1)) && return 0
    sleep 0.1
  done
  return 1
}

echo "== layout under $prefix"
for f in bin/velquor bin/velquor-tool bin/velquor-sim share/applications/velquor.desktop \
  share/icons/hicolor/scalable/apps/velquor.svg share/metainfo/velquor.metainfo.xml \
  share/mime/packages/velquor.xml \
  share/man/man1/velquor.1.gz share/man/man1/velquor-tool.1.gz share/man/man1/velquor-sim.1.gz \
  lib/systemd/system/velquor-log@.service libexec/velquor/velquor-log-service lib/sysusers.d/velquor.conf \
  share/bash-completion/completions/velquor-tool share/bash-completion/completions/velquor-sim \
  share/bash-completion/completions/velquor share/zsh/vendor-completions/_velquor \
  share/doc/velquor/velquor-en.html share/doc/velquor/velquor-de.html \
  share/doc/velquor/headless.md share/doc/velquor/mqtt.md share/doc/velquor/examples/70-velquor.rules \
  share/doc/velquor/examples/velquor-log-bindsto.conf share/doc/velquor/mqtt-sample.schema.json; do
  [ -e "$prefix/$f" ] || fail "$f is missing"
done
# Every document a man page or the unit points to is installed.
for doc in $( (zcat "$prefix"/share/man/man1/*.1.gz; cat "$prefix/lib/systemd/system/velquor-log@.service") |
  sed 's/\\-/-/g; s/\\f[BIR]//g' | grep -o '/usr/share/doc/velquor/[A-Za-z0-9._-]*[A-Za-z0-9_-]' | sort -u); do
  [ -e "$prefix/share/doc/velquor/${doc#/usr/share/doc/velquor/}" ] || fail "$doc is named but not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -e "$prefix/share/icons/hicolor/${size}x${size}/apps/velquor.png" ] || fail "no ${size}px icon"
done

echo "== programs"
version=$("$prefix/bin/velquor" --version)
[ "$version" = "$("$prefix/bin/velquor-tool" --version | sed 's/-tool//')" ] || fail "versions differ"
echo "$version"
decoded=$("$prefix/bin/velquor-tool" decode 2 'DC -1.234  V\r')
echo "$decoded"
case "$decoded" in valid=1*) ;; *) fail "decode gave: $decoded" ;; esac

echo "== the manual, offscreen"
for lang in en de; do
  QT_QPA_PLATFORM=offscreen "$prefix/bin/velquor" --manual "$lang" 2>"$work/manual.err" &
  pid=$!
  wait_for_sigterm_handler "$pid" || { wait "$pid" || true; fail "--manual $lang: $(cat "$work/manual.err")"; }
  kill -TERM "$pid"
  wait "$pid" || fail "--manual $lang ended with $?"
  ! grep -q "not found\|nicht gefunden" "$work/manual.err" || fail "$(cat "$work/manual.err")"
done
echo "both manuals shown"

if command -v man >/dev/null; then
  for page in velquor velquor-tool velquor-sim; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>"$work/man.err" | grep -q "^NAME" ||
      fail "man $page shows nothing"
    [ ! -s "$work/man.err" ] || fail "man $page: $(cat "$work/man.err")"
  done
  echo "man pages render"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/velquor.desktop"
fi
grep -q '^Exec=velquor %f$' "$prefix/share/applications/velquor.desktop" || fail "the desktop entry opens no file"
mime=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$prefix/share/applications/velquor.desktop")
grep -q "type=\"$mime\"" "$prefix/share/mime/packages/velquor.xml" || fail "the type $mime is not defined"
for glob in '*.CMM' '*.cmm'; do
  grep -qF "pattern=\"$glob\"" "$prefix/share/mime/packages/velquor.xml" || fail "no glob $glob"
done
if command -v appstreamcli >/dev/null; then
  # Errors and warnings fail.
  appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/velquor.metainfo.xml" >"$work/as.out" || true
  grep "^[EWI]:" "$work/as.out" || true
  ! grep -q "^[EW]:" "$work/as.out" || fail "the metainfo is not valid"
fi

echo "== the service's command line"
unit="$prefix/lib/systemd/system/velquor-log@.service"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ -n "$exec_start" ] || fail "the unit has no ExecStart"
command=${exec_start%% *}
[ -x "$root$command" ] || fail "ExecStart names $command, which is not installed"
if command -v systemd-analyze >/dev/null; then
  # An instance of the template, its program under ROOT; the man pages from this installation.
  sed "s|^ExecStart=|ExecStart=$root|" "$unit" >"$work/velquor-log@bench.service"
  MANPATH="$prefix/share/man:" systemd-analyze verify "$work/velquor-log@bench.service"
  echo "systemd-analyze verify: no complaint"
  # Below 3.0 ("OK"), the broker still reachable over IPv4 and IPv6.
  systemd-analyze security --offline=yes --threshold=29 "$work/velquor-log@bench.service" >"$work/security.out" ||
    fail "exposure above 3.0: $(tail -1 "$work/security.out")"
  tail -1 "$work/security.out"
fi
if command -v systemd-sysusers >/dev/null; then
  # The unit's user and group are the sysusers.d file's.
  sysusers=$(systemd-sysusers --dry-run "$prefix/lib/sysusers.d/velquor.conf" 2>&1) ||
    fail "sysusers.d/velquor.conf: $sysusers"
  for who in "$(sed -n 's/^User=//p' "$unit")" "$(sed -n 's/^Group=//p' "$unit")"; do
    grep -q "^u $who \|^g $who \|^u [^ ]* [^ ]*:$who " "$prefix/lib/sysusers.d/velquor.conf" ||
      fail "the unit's $who is not made by sysusers.d/velquor.conf"
  done
fi
families=$(sed -n 's/^RestrictAddressFamilies=//p' "$unit")
for family in AF_INET AF_INET6; do
  case " $families " in *" $family "*) ;; *) fail "the unit keeps $family from the broker: $families" ;; esac
done
grep -q '^RestartPreventExitStatus=2$' "$unit" || fail "a bad options file would restart forever"
"$prefix/bin/velquor-sim" --meter metrix45:wave=ramp,value=1,amplitude=1 --link "$work/com1" \
  >"$work/sim.out" &
sim=$!
for _ in $(seq 300); do [ -L "$work/com1" ] && break; sleep 0.1; done
[ -L "$work/com1" ] || fail "velquor-sim made no link: $(cat "$work/sim.out")"
mkdir -p "$work/etc" "$work/state"
: >"$work/etc/bench.ini"
echo "--port 1=$work/com1 --meter 1=metrix45 --rate 250" >"$work/etc/bench.options"
start_service() {
  CONFIGURATION_DIRECTORY="$work/etc" STATE_DIRECTORY="$work/state" TZ=UTC \
    XDG_CONFIG_HOME="$work/config" "$root$command" bench >"$work/service.out" 2>&1 &
  service=$!
  wait_for_sigterm_handler "$service" || fail "the service did not start: $(cat "$work/service.out")"
  for _ in $(seq 300); do grep -q " [1-9][0-9]* samples" "$work/service.out" && break; sleep 0.1; done
  kill -TERM "$service"
  wait "$service" || fail "the service ended with $? on SIGTERM: $(cat "$work/service.out")"
  grep -q "^status 2: No File" "$work/service.out" || fail "no recording closed: $(cat "$work/service.out")"
}
start_service
first=$(ls "$work/state")
[ "$(echo "$first" | wc -l)" -eq 1 ] || fail "the first start made: $first"
sum=$(md5sum <"$work/state/$first")
grep -q "^M" "$work/state/$first" || fail "the recording holds no sample"
start_service
files=$(ls "$work/state" | wc -l)
[ "$files" -eq 2 ] || fail "two starts made $files files"
[ "$(md5sum <"$work/state/$first")" = "$sum" ] || fail "the second start changed $first"
echo "two starts, two recordings: $(ls "$work/state" | tr '\n' ' ')"
echo "check-install: all checks passed"
