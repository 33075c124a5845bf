#!/usr/bin/env bash
# Unpacks the Debian package into a throwaway root and checks its control fields and file list.
# Usage: check_package.sh <package.deb> <build-dir>
set -euo pipefail
deb=$(realpath "$1")
build=$(realpath "$2")
source=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }

# Control fields.
[ "$(field Package)" = reelkeep ] || fail "Package is $(field Package)"
version=$(sed -n 's/^project(Reelkeep VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ "$(field Version)" = "$version-1" ] || fail "Version is $(field Version), not $version-1"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Section)" = video ] || fail "Section is $(field Section)"
description=$(field Description)
[ "$(echo "$description" | wc -l)" -ge 2 ] || fail "Description has no long text"
depends=",$(field Depends | tr -d ' '),"
for p in ffmpeg libavcodec-extra sox libsox-fmt-all mediainfo flvmeta yt-dlp gpgv python3 \
         qt6-qpa-plugins libqt6svg6 libqt6webenginewidgets6 libqt6webenginecore6-bin \
         libqt6webengine6-data hicolor-icon-theme libqt6widgets6 libmpv2 libc6; do
  grep -qE ",$p(\(|,)" <<<"$depends" || fail "Depends lacks $p: $depends"
done

# File list: everything under /usr, nothing under /usr/local, the programs, entries and pages.
dpkg-deb -x "$deb" "$work/root"
files=$(cd "$work/root" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\.||' | sort)
outside=$(grep -v '^/usr/' <<<"$files" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
! grep -q '^/usr/local/' <<<"$files" || fail "files under /usr/local"
for f in /usr/bin/reelkeep /usr/bin/rkplayer /usr/bin/reelkeep-csetup \
         /usr/share/applications/org.reelkeep.Reelkeep.desktop \
         /usr/share/applications/org.reelkeep.RKPlayer.desktop \
         /usr/share/metainfo/org.reelkeep.Reelkeep.metainfo.xml \
         /usr/share/metainfo/org.reelkeep.RKPlayer.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/org.reelkeep.RKPlayer.svg \
         /usr/share/icons/hicolor/48x48/apps/org.reelkeep.Reelkeep.png \
         /usr/share/man/man1/reelkeep.1.gz /usr/share/man/man1/rkplayer.1.gz \
         /usr/share/man/man1/reelkeep-csetup.1.gz \
         /usr/share/doc/reelkeep/copyright /usr/share/doc/reelkeep/changelog.Debian.gz; do
  grep -qx "$f" <<<"$files" || fail "missing $f"
done
# The resolver service's units, when the service is built; none of them enabled by the package.
if [ -f "$work/root/usr/bin/reelkeep-resolver" ]; then
  for f in /usr/lib/systemd/system/reelkeep-resolver.service \
           /usr/lib/systemd/system/reelkeep-resolver-update.service \
           /usr/lib/systemd/system/reelkeep-resolver-update.timer \
           /usr/share/doc/reelkeep/examples/reelkeep-resolver.default; do
    grep -qx "$f" <<<"$files" || fail "missing $f"
  done
  grep -qx 'ExecStart=/usr/bin/reelkeep-resolver .*' \
    "$work/root/usr/lib/systemd/system/reelkeep-resolver.service" ||
    fail "the service unit does not start /usr/bin/reelkeep-resolver"
  ! grep -q 'wants/' <<<"$files" || fail "the package enables a unit"
fi
for p in "$work"/root/usr/bin/*; do
  [ -f "$work/root/usr/share/man/man1/$(basename "$p").1.gz" ] || fail "no man page for $p"
done

# The copyright file in the machine-readable format, naming the licence the project carries.
copyright=$work/root/usr/share/doc/reelkeep/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
grep -qx 'License: GPL-3+' "$copyright" || fail "copyright names no GPL-3+ licence"
gzip -dc "$work/root/usr/share/doc/reelkeep/changelog.Debian.gz" | head -1 |
  grep -q "^reelkeep ($version-1) " || fail "changelog.Debian does not start with $version-1"

# Owned by root, and no path of the build machine inside any file.
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[ "$owners" = root/root ] || fail "owners: $owners"
for path in "$build" "$source"; do
  hits=$(grep -rlF "$path" "$work/root" || true)
  [ -z "$hits" ] || fail "build path $path inside: $hits"
done

# Installed into a throwaway root, the desktop entries are what the menus will read.
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
echo "check_package: ok ($(basename "$deb"))"
