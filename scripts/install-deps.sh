#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those.
# Usage: scripts/install-deps.sh [--tests] [--package]
#   (none)     what building and running velquor needs (and Xvfb for a machine without a display)
#   --tests    also the test, benchmark and fuzzing tools (GoogleTest, Benchmark, clang, clang-format, and a
#              window manager and xdotool for the journeys)
#   --package  also what building and checking the Debian package needs (dpkg-shlibdeps, lintian,
#              the desktop entry and metainfo validators)
set -euo pipefail
build=(g++ cmake ninja-build ccache pkg-config qt6-base-dev qt6-translations-l10n libmosquitto-dev libsystemd-dev libudev-dev libgl1-mesa-dev fonts-liberation xvfb xauth)
# openbox, xdotool and xprop (x11-utils): the journeys under Xvfb. mosquitto and openssl: the MQTT
# tests start their own broker with a certificate made at test time. python3-jsonschema: the payload check of the MQTT
# tests. zsh: the test of the zsh completion.
tests=(libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev openbox xdotool x11-utils mosquitto openssl python3-jsonschema zsh)
package=(dpkg-dev debhelper fakeroot file lintian desktop-file-utils appstream man-db)
pkgs=("${build[@]}")
for arg in "$@"; do
  case "$arg" in
    --tests) pkgs+=("${tests[@]}") ;;
    --package) pkgs+=("${package[@]}") ;;
    -h | --help)
      sed -n '2,8s/^# \{0,1\}//p' "$0"
      exit 0
      ;;
    *)
      echo "install-deps.sh: unknown option $arg (try --help)" >&2
      exit 2
      ;;
  esac
done
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
