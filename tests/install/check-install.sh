#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks every installed file,
# then removes them through the install manifest as `make uninstall` does.
set -euo pipefail
build=${1:?build dir}
viewer=${2:?1 when the viewer is built}
version=${3:?version}
bindir=${4:?bin folder} mandir=${5:?man folder} datadir=${6:?data folder}
. "$(dirname "${BASH_SOURCE[0]}")/../tools/lib.sh"
prefix=$tmp

cmake --install "$build" --prefix "$prefix" >/dev/null
installed() {
  [[ -e "$prefix/$1" ]] || flunk "missing: $1"
}
# A man page names the version the build was made with.
man_version() {
  head -n 1 "$prefix/$mandir/man1/$1" 2> /dev/null | grep -qF "\"Kavrin $version\"" || flunk "$1: not of version $version"
}
installed "$bindir"/kavrin-check
installed "$mandir"/man1/kavrin-check.1
man_version kavrin-check.1
"$prefix/$bindir/kavrin-check" --version | grep -qx "kavrin-check $version" || flunk "kavrin-check does not run"
if [[ $viewer == 1 ]]; then
  installed "$bindir"/kavrin
  installed "$mandir"/man1/kavrin.1
  man_version kavrin.1
  installed "$datadir"/applications/kavrin.desktop
  installed "$datadir"/icons/hicolor/32x32/apps/kavrin.png
  desktop="$prefix/$datadir/applications/kavrin.desktop"
  grep -qx 'Exec=kavrin %f' "$desktop" || flunk "desktop entry: Exec"
  grep -q '^MimeType=.*application/x-chess-pgn' "$desktop" || flunk "desktop entry: MimeType"
  png="$prefix/$datadir/icons/hicolor/32x32/apps/kavrin.png"
  [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] || flunk "icon is not a PNG"
fi

# Uninstall: every file the manifest names goes, and nothing else is left.
manifest="$build/install_manifest.txt"
[[ -f "$manifest" ]] || { echo "no install manifest"; exit 1; }
grep -q "^$prefix/" "$manifest" || { echo "manifest does not name the prefix"; exit 1; }
xargs -r rm -f < "$manifest"
left=$(find "$prefix" -type f | wc -l)
[[ $left -eq 0 ]] || { flunk "uninstall left $left files:"; find "$prefix" -type f; }
exit $fail
