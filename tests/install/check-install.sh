#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds its .deb; checks what a desktop expects.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
id=org.flipside.Flipside
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
cd "$work/prefix"
for f in bin/flipside share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/48x48/apps/$id.png \
         share/icons/hicolor/256x256/apps/$id.png; do
  [ -f "$f" ] || fail "not installed: $f"
done
[ -x bin/flipside ] || fail "bin/flipside is not executable"
grep -qx 'Exec=flipside' share/applications/$id.desktop || fail "Exec line is not 'Exec=flipside'"
grep -qx "Icon=$id" share/applications/$id.desktop || fail "Icon line does not name $id"
desktop-file-validate share/applications/$id.desktop
appstreamcli validate --no-net share/metainfo/$id.metainfo.xml >/dev/null \
  || appstreamcli validate --no-net share/metainfo/$id.metainfo.xml

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/*.deb)
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/bin/flipside ./usr/share/applications/$id.desktop \
         ./usr/share/icons/hicolor/scalable/apps/$id.svg; do
  grep -q " $f\$" <<<"$contents" || fail "the .deb does not hold $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "Depends lacks the Qt libraries: $depends"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the .deb has no maintainer"
echo "check-install: $(basename "$deb") installs and packages cleanly"
