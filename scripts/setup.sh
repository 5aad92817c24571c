#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail

packages=(
    build-essential cmake pkg-config clang-format ccache
    qtbase5-dev qtbase5-dev-tools libqt5x11extras5-dev libqt5sql5-sqlite
    libcurl4-openssl-dev libssl-dev ca-certificates openssl
    libx11-dev libxtst-dev libxext-dev
    libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim
    libcpp-httplib-dev
    xvfb xauth xdotool x11-utils xclip imagemagick
    fonts-wqy-microhei fonts-dejavu-core
    dbus dpkg-dev appstream
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
