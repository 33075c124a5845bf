#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what was installed: the file list,
# the desktop entries, AppStream metainfo and man pages, and that the programs start from there.
# Usage: check_installed_tree.sh <build-dir>   (needs an X display for the two windows)
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "check_installed_tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
# Nothing lands outside the prefix.
outside=$(grep -v "^$prefix/" "$build/install_manifest.txt" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

# The three programs always; every program installed (the resolver service too, when built)
# comes with its man page.
for p in reelkeep rkplayer reelkeep-csetup; do [ -x "$prefix/bin/$p" ] || fail "missing bin/$p"; done
mapfile -t programs < <(ls "$prefix/bin")
apps=(org.reelkeep.Reelkeep org.reelkeep.RKPlayer)
expected=()
for p in "${programs[@]}"; do expected+=("bin/$p" "share/man/man1/$p.1.gz"); done
if [ -x "$prefix/bin/reelkeep-resolver" ]; then
  expected+=("lib/systemd/system/reelkeep-resolver.service"
             "lib/systemd/system/reelkeep-resolver-update.service"
             "lib/systemd/system/reelkeep-resolver-update.timer"
             "share/doc/reelkeep/examples/reelkeep-resolver.default")
fi
expected+=("lib/reelkeep/reelkeep-browser.so" "share/reelkeep/yt-dlp-release-key.asc"
           "share/doc/reelkeep/copyright" "share/doc/reelkeep/changelog.Debian.gz")
for a in "${apps[@]}"; do
  expected+=("share/applications/$a.desktop" "share/metainfo/$a.metainfo.xml"
             "share/icons/hicolor/scalable/apps/$a.svg")
  for s in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${s}x$s/apps/$a.png")
  done
done
for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "missing $f"; done
actual=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$actual" = "$wanted" ] || fail "unexpected files: $(comm -23 <(echo "$actual") <(echo "$wanted"))"
for s in 16 256; do
  file "$prefix/share/icons/hicolor/${s}x$s/apps/org.reelkeep.RKPlayer.png" | grep -q "$s x $s" ||
    fail "icon of size $s has the wrong size"
done

# Validators and man pages.
desktop-file-validate "$prefix"/share/applications/*.desktop
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >/dev/null ||
  appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "EXIT STATUS" ||
    fail "$(basename "$page") has no exit status section"
done

# The programs find everything they need outside the build tree.
for p in "${programs[@]}"; do
  if readelf -d "$prefix/bin/$p" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
    fail "$p still looks for libraries in the build tree"
  fi
  if ldd "$prefix/bin/$p" | grep -q "not found"; then fail "$p: $(ldd "$prefix/bin/$p")"; fi
done
module=$prefix/lib/reelkeep/reelkeep-browser.so
if ldd "$module" | grep -q "not found"; then fail "$(ldd "$module")"; fi
# The browser engine is loaded only when a page is needed, not at every start.
if ldd "$prefix/bin/reelkeep" | grep -q "WebEngine"; then fail "reelkeep links the browser engine"; fi

# Start them from the prefix with a private home and no outside addresses.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR" && chmod 700 "$XDG_RUNTIME_DIR"
nowhere=http://127.0.0.1:9/
for v in RK_RESOLVER_BASE RK_CONNECTION_CHECK_ADDRESS RK_ACCOUNT_LOGIN_ADDRESS \
         RK_UPLOAD_PAGE_ADDRESS RK_MY_VIDEOS_PAGE_ADDRESS RK_SEARCH_PAGE_ADDRESS \
         RK_CONTACT_PAGE_ADDRESS; do export "$v=$nowhere"; done
export PATH="$prefix/bin:$PATH"
unset QT_QPA_PLATFORM

mkdir -p "$work/codecs"
(cd "$work/codecs" && timeout 30 reelkeep-csetup) || fail "reelkeep-csetup failed"

[ -n "${DISPLAY:-}" ] || fail "no X display for the window checks"
out=$(RK_EXIT_AFTER_SHOW=1 timeout 120 reelkeep 2>"$work/reelkeep.err") ||
  fail "reelkeep did not start: $(cat "$work/reelkeep.err")"
[ "$out" = "reelkeep: shown" ] || fail "reelkeep did not show its window: $out"
# With a stored login the browser is made at start, from the installed module.
mkdir -p "$XDG_DATA_HOME/Reelkeep"
printf '[YouTubeAccount]\r\nUserName=check@example.org\r\nPassword=check\r\n' \
  >"$XDG_DATA_HOME/Reelkeep/reelkeep.ini"
out=$(RK_EXIT_AFTER_SHOW=1 timeout 120 reelkeep 2>"$work/reelkeep.err") ||
  fail "reelkeep did not start with a stored login: $(cat "$work/reelkeep.err")"
! grep -q "browser module" "$work/reelkeep.err" || fail "$(cat "$work/reelkeep.err")"
rm -rf "$XDG_DATA_HOME/Reelkeep"

# The player's window must be mapped on the display (viewable), found by its window class.
rkplayer 2>"$work/rkplayer.err" &
player=$!
shown=""
for _ in $(seq 1 240); do
  for id in $(xwininfo -root -tree | awk '/\("rkplayer" /{print $1}'); do
    if xwininfo -id "$id" | grep -q "Map State: IsViewable"; then shown=$id; fi
  done
  [ -n "$shown" ] && break
  kill -0 "$player" 2>/dev/null || break
  sleep 0.25
done
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
[ -n "$shown" ] || fail "rkplayer did not show its window: $(cat "$work/rkplayer.err")"
echo "check_installed_tree: ok (${#programs[@]} programs)"
