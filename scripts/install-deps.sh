#!/usr/bin/env bash
# Installs every Debian 12 package that Reelkeep needs to build, run and test; only what is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-webengine-dev-tools
  libqt6opengl6-dev libgl-dev libmpv-dev libsdl2-dev libsodium-dev libsecret-1-dev libsqlite3-dev
  libfontconfig-dev
  # the media tools the programs start; the video extractor for downloads
  ffmpeg libavcodec-extra sox libsox-fmt-all mediainfo flvmeta yt-dlp
  # checking and running an updated extractor (signature, the extractor itself, unpacking)
  gpgv python3
  # desktop integration; a font for titles in Chinese, Japanese and Korean
  xdg-utils desktop-file-utils shared-mime-info fonts-wqy-microhei
  # tests and benchmarks
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core curl mpv procps libxcb1-dev gpg dbus openssl
  # requests through a real proxy (the tests start their own)
  tinyproxy
  # the resolver service behind a load balancer; its systemd units checked
  haproxy systemd
  # icons, the Debian package and the checks of the installed tree
  librsvg2-bin dpkg-dev appstream man-db x11-utils file
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
