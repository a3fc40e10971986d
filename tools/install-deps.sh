#!/bin/sh
# Installs the Debian packages the build and the tests need, when they are missing.
set -e
packages="cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libvterm-dev tmux libcli11-dev nlohmann-json3-dev mandoc groff-base dpkg-dev libtomlplusplus-dev libboost1.81-dev gtkwave liblua5.4-dev lcov"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq || true
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
