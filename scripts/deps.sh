#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# when any of them is missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config zlib1g-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins
  qt6-tools-dev qt6-tools-dev-tools libqt6opengl6-dev
  libspdlog-dev libbenchmark-dev
  poppler-utils fonts-dejavu-core
  faketime fonts-urw-base35 xvfb xauth imagemagick
  librelp-dev rsyslog rsyslog-gnutls rsyslog-relp openssl
  glogg ripgrep xdotool designer-qt6
  at-spi2-core python3-pyatspi dbus-daemon
  doxygen clang-format-19
  desktop-file-utils shared-mime-info libxml2-utils xdg-utils libfile-mimeinfo-perl
  dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
