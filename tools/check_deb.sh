#!/bin/sh
# Builds the Debian package (tools/make_deb.sh), installs it with dpkg -i,
# starts the game the way the menu does (the Exec line of its menu entry) from
# an empty folder with an empty home under Xvfb, leaves it from the title, and
# removes the package with dpkg -r, checking that nothing of it is left.
# Installs and removes a system package: runs only as root.
set -e
cd "$(dirname "$0")/.."
if [ "$(id -u)" != 0 ]; then
  echo "check_deb: needs root (dpkg -i); skipped"
  exit 0
fi
sh tools/ensure_packages.sh xvfb xauth xdotool desktop-file-utils appstream
pkg=dark-rooms
app=/usr/share/applications/net.quillfen.DarkRooms.desktop
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if ! sh tools/make_deb.sh >"$tmp/make.txt" 2>&1; then
  cat "$tmp/make.txt"
  echo "check_deb: FAILED: the package could not be built, or lintian found errors"
  exit 1
fi
cat "$tmp/make.txt"
deb=$(tail -n 1 "$tmp/make.txt")
# One check at a time on this machine: another one would remove the package under it.
exec 9>/tmp/dark-rooms-check_deb.lock
flock -w 600 9

# dpkg refuses to start while another dpkg or apt holds its lock: wait a while.
dpkg_retry() {
  for i in $(seq 1 60); do
    if dpkg "$@" 2>"$tmp/dpkg.err"; then return 0; fi
    grep -q 'lock' "$tmp/dpkg.err" || { cat "$tmp/dpkg.err"; return 1; }
    sleep 2
  done
  cat "$tmp/dpkg.err"
  return 1
}

fail() {
  echo "check_deb: FAILED: $*"
  exit 1
}

if dpkg-query -W -f='${Status}' $pkg 2>/dev/null | grep -q "install ok installed"; then
  echo "check_deb: $pkg was installed already; removing it first"
  dpkg_retry -r $pkg >/dev/null
fi
dpkg_retry -i "$deb" >/dev/null
dpkg -L $pkg >"$tmp/files"
[ -x /usr/games/$pkg ] || fail "no /usr/games/$pkg"
[ -x /usr/games/levelcheck ] || fail "no /usr/games/levelcheck"
[ -f /usr/share/games/$pkg/data/logo.bmp ] || fail "no data in /usr/share/games/$pkg/data"
desktop-file-validate "$app" || fail "desktop-file-validate $app"
appstreamcli validate --no-net /usr/share/metainfo/net.quillfen.DarkRooms.metainfo.xml >/dev/null ||
  fail "appstreamcli validate"

# The menu's command line and window class, as a desktop would read them.
exec_line=$(sed -n 's/^Exec=//p' "$app" | sed 's/ %[a-zA-Z]//g')
wmclass=$(sed -n 's/^StartupWMClass=//p' "$app")
mkdir -p "$tmp/home" "$tmp/cwd"
cat >"$tmp/run.sh" <<EOS
cd "$tmp/cwd"
$exec_line >"$tmp/out.txt" 2>&1 &
game=\$!
for i in \$(seq 1 150); do
  w=\$(xdotool search --class '^$wmclass\$' 2>/dev/null | head -n 1)
  [ -n "\$w" ] && break
  sleep 0.1
done
[ -n "\$w" ] || { echo "no window of class $wmclass"; kill \$game; exit 1; }
xdotool mousemove --window \$w 320 240
sleep 1
xdotool keydown F12; sleep 0.3; xdotool keyup F12; sleep 0.3
# Held for a few frames, as a player presses it.
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
for i in \$(seq 1 100); do kill -0 \$game 2>/dev/null || break; sleep 0.1; done
# A game still running has not left; fail rather than wait for ever.
kill -0 \$game 2>/dev/null && { echo "the game did not leave on Escape"; kill \$game; exit 1; }
wait \$game
EOS
env -u XDG_DATA_HOME HOME="$tmp/home" SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s '-screen 0 1600x1200x24 -noreset' sh "$tmp/run.sh" ||
  { cat "$tmp/out.txt"; fail "the game from the menu entry did not run and leave cleanly"; }
user="$tmp/home/.local/share/$pkg"
! grep -q 'Failure' "$tmp/out.txt" || { cat "$tmp/out.txt"; fail "the installed game misses files"; }
[ -f "$user/game.save" ] || fail "no game.save in $user"
[ -f "$user/shot.bmp" ] || fail "no shot.bmp in $user"
[ -z "$(ls -A "$tmp/cwd")" ] || fail "files left in the working folder: $(ls -A "$tmp/cwd")"

dpkg_retry -r $pkg >/dev/null
dpkg-query -W -f='${Status}' $pkg 2>/dev/null | grep -q "not-installed" ||
  [ -z "$(dpkg-query -W -f='${Status}' $pkg 2>/dev/null)" ] ||
  fail "$pkg still known to dpkg: $(dpkg-query -W -f='${Status}' $pkg)"
left=""
while read -r f; do
  # Shared folders (/usr/games, /usr/share/...) stay; everything the package alone had goes.
  if [ -e "$f" ] && ! [ -d "$f" ]; then left="$left $f"; fi
done <"$tmp/files"
for d in /usr/share/games/$pkg /usr/share/doc/$pkg; do [ -e "$d" ] && left="$left $d"; done
[ -z "$left" ] || fail "left behind by dpkg -r:$left"
echo "check_deb: $deb installed, ran from its menu entry (save in $user), removed cleanly"
