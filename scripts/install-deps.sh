#!/usr/bin/env bash
# Installs what building and testing Corvane needs on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# The sanitizer build (scripts/sanitize.sh) links GCC's AddressSanitizer and UBSan runtimes,
# libasan8 and libubsan1; g++ depends on them today, naming them keeps it so.
# QtKeychain loads libsecret when it runs, so no package dependency brings it in; the desktop
# tests run their own bus and keyring daemon.
$SUDO apt-get install -y -q --no-install-recommends \
  ca-certificates cmake make g++ pkg-config file dpkg-dev \
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools \
  qt6-httpserver-dev qt6-websockets-dev libgl-dev clang-format \
  libqt6svg6 qt6-qpa-plugins fonts-dejavu-core xdg-utils \
  qtkeychain-qt6-dev libsecret-1-0 dbus-daemon gnome-keyring \
  libasan8 libubsan1
# scripts/fuzz.sh: clang with its libFuzzer and sanitizer runtimes.
$SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
