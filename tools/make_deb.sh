#!/bin/sh
# Builds the Debian package of the game from its install rules, in build-deb/
# (or $DEB_BUILD_DIR), and checks it with lintian (pedantic, with the
# explanations), failing on any error or warning.
# Prints the package's path last.
set -e
cd "$(dirname "$0")/.."
sh tools/ensure_packages.sh build-essential cmake \
  "libsdl1.2-compat-dev|libsdl1.2-dev" libgl-dev libglu1-mesa-dev libstb-dev dpkg-dev file lintian
dir=${DEB_BUILD_DIR:-build-deb}
# Debian's hardening flags, as its own packages are built with.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
CXXFLAGS="$cxxflags" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DGAME_TESTS=OFF -DGAME_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null
rm -f "$dir"/dark-rooms_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/dark-rooms_*.deb)
echo "lintian $deb:"
lintian --fail-on error,warning --info --pedantic "$deb"
echo "$deb"
