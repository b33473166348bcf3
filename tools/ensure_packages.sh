#!/bin/sh
# Makes sure the Debian packages given as arguments are installed: installs the
# missing ones when run as root, otherwise prints the apt-get line and fails.
# A package written a|b is satisfied by either one.
missing=""
for want in "$@"; do
  ok=0
  for p in $(echo "$want" | tr '|' ' '); do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then ok=1; fi
  done
  [ $ok = 1 ] || missing="$missing ${want%%|*}"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq $missing || exit 1
else
  echo "Missing packages. Please run:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
