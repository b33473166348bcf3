#!/bin/sh
# Builds the Debian package (tools/make_deb.sh), installs it with dpkg -i,
# starts the game the way the menu does (the Exec line of its menu entry) with
# an empty home under Xvfb from a folder holding an unrelated "data", twice:
# the first start shows the installed logo and saves a game begun, the second
# continues a saved game at its level and save point; the folder is left as
# it was. Then removes the package with dpkg -r, checking that nothing of it
# is left.
# Installs and removes a system package: runs only as root.
set -e
cd "$(dirname "$0")/.."
if [ "$(id -u)" != 0 ]; then
  echo "check_deb: needs root (dpkg -i); skipped"
  exit 0
fi
sh tools/ensure_packages.sh xvfb xauth xdotool desktop-file-utils appstream imagemagick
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
pkgdata=/usr/share/games/$pkg/data
[ -f $pkgdata/logo.bmp ] || fail "no data in $pkgdata"
desktop-file-validate "$app" || fail "desktop-file-validate $app"
meta=/usr/share/metainfo/net.quillfen.DarkRooms.metainfo.xml
appstreamcli validate --pedantic --no-net "$meta" >"$tmp/appstream.txt" 2>&1 ||
  { cat "$tmp/appstream.txt"; fail "appstreamcli validate"; }
! grep -q '^[EW]:' "$tmp/appstream.txt" || { cat "$tmp/appstream.txt"; fail "appstreamcli warns"; }

# The menu's command line and window class, as a desktop would read them.
exec_line=$(sed -n 's/^Exec=//p' "$app" | sed 's/ %[a-zA-Z]//g')
wmclass=$(sed -n 's/^StartupWMClass=//p' "$app")
# The game is started in a folder that holds a "data" of its own (another logo,
# one level): the installed game must neither read nor write it.
mkdir -p "$tmp/home" "$tmp/cwd/data"
convert -size 300x180 xc:red "BMP3:$tmp/cwd/data/logo.bmp"
printf '1 1\nS1\n' >"$tmp/cwd/data/level_00.txt"
(cd "$tmp/cwd" && find . -printf '%p %s\n' | sort) >"$tmp/cwd.before"
user="$tmp/home/.local/share/$pkg"

# Starts the game from the menu's command line under Xvfb, waits for its
# window, then runs the xdotool steps in $1 (with \$w the window) and waits for
# it to leave; its output goes to $2.
play() {
  cat >"$tmp/run.sh" <<EOS
cd "$tmp/cwd"
$exec_line >"$2" 2>&1 &
game=\$!
for i in \$(seq 1 150); do
  w=\$(xdotool search --class '^$wmclass\$' 2>/dev/null | head -n 1)
  [ -n "\$w" ] && break
  sleep 0.1
done
[ -n "\$w" ] || { echo "no window of class $wmclass"; kill \$game; exit 1; }
xdotool mousemove --window \$w 320 240
sleep 1
$1
for i in \$(seq 1 100); do kill -0 \$game 2>/dev/null || break; sleep 0.1; done
# A game still running has not left; fail rather than wait for ever.
kill -0 \$game 2>/dev/null && { echo "the game did not leave on Escape"; kill \$game; exit 1; }
wait \$game
EOS
  env -u XDG_DATA_HOME -u DARK_ROOMS_DATA HOME="$tmp/home" SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s '-screen 0 1600x1200x24 -noreset' sh "$tmp/run.sh" ||
    { cat "$2"; fail "the game from the menu entry did not run and leave cleanly"; }
  ! grep -q 'Failure' "$2" || { cat "$2"; fail "the installed game misses files"; }
}

# First start: a picture of the title (F12), a game begun, left to the title
# (Escape, then the pause menu's last item, Quit to title), left.
# Keys are held for a few frames, as a player presses them.
# Each ends with ";", so that presses put one after another stay commands of their own.
press() { echo "xdotool keydown $1; sleep 0.2; xdotool keyup $1; sleep ${2:-0.5};"; }
to_title="$(press Escape) $(press Up) $(press space)"
play "$(press F12) $(press space 1.5) $to_title $(press Escape 0)" "$tmp/out1.txt"
[ -f "$user/game.save" ] || fail "no game.save in $user"
[ -f "$user/shot.bmp" ] || fail "no shot.bmp in $user"
[ "$(od -An -tx1 "$user/game.save" | tr -d ' \n')" = 0000000001000000 ] ||
  fail "game.save after the first start is not level 1, point 1: $(od -An -tx1 "$user/game.save")"
# The title shows the installed logo, pixel for pixel, drawn at (170, 100) over black.
convert "$user/shot.bmp" -crop 300x180+170+100 +repage "$tmp/shown.png"
convert "$pkgdata/logo.bmp" -background black -flatten "$tmp/logo.png"
differ=$(compare -metric AE -fuzz 2% "$tmp/shown.png" "$tmp/logo.png" null: 2>&1 || true)
[ "$differ" = 0 ] || fail "the title does not show the installed logo ($differ pixels differ)"

# Second start, with a game saved at level index 5, save point 2 (which only
# the installed data has): Continue (Space) enters it there, so that leaving
# saves the same place; a new game would save level 1, point 1.
printf '\005\000\000\000\002\000\000\000' >"$user/game.save"
play "$(press space 1.5) $to_title $(press Escape 0)" "$tmp/out2.txt"
! grep -q 'nothing to continue' "$tmp/out2.txt" || { cat "$tmp/out2.txt"; fail "no Continue"; }
[ "$(od -An -tx1 "$user/game.save" | tr -d ' \n')" = 0500000002000000 ] ||
  fail "Continue did not enter level 6 at save point 2: game.save $(od -An -tx1 "$user/game.save")"
(cd "$tmp/cwd" && find . -printf '%p %s\n' | sort) >"$tmp/cwd.after"
cmp -s "$tmp/cwd.before" "$tmp/cwd.after" ||
  fail "the starting folder changed: $(diff "$tmp/cwd.before" "$tmp/cwd.after" | tail -n +2)"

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
