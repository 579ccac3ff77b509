#!/bin/sh
# The desk as a clerk's machine gets it: `cmake --install` into a prefix of
# its own (the program, its menu entry and icon, the demo company), the
# installed program running, and the Debian package built from the same
# tree with its dependencies and its driver registration.
#
# test_install.sh CMAKE CPACK BUILD_DIR
set -eu
cmake=$1
cpack=$2
build=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "test_install: $*" >&2; exit 1; }

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install failed"; }

[ -x "$prefix/bin/nvship" ] || fail "no bin/nvship"
members=$(QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config "$prefix/bin/nvship" members) \
    || fail "the installed program does not run"
echo "$members" | grep -q '^SendLogFiles' || fail "the installed program lists no members"

entry=$prefix/share/applications/nvship.desktop
[ -f "$entry" ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || fail "desktop entry not valid"
fi
for line in 'Type=Application' 'Name=nvship' 'Exec=nvship' 'Icon=nvship' 'Terminal=false'; do
    grep -qx "$line" "$entry" || fail "desktop entry lacks $line"
done
grep -q '^Name\[he\]=.*משלוחים' "$entry" || fail "desktop entry has no Hebrew name"
grep -q '^Categories=.*Office;' "$entry" || fail "desktop entry is not in Office"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/nvship.svg" || fail "no icon"
for f in DEMO01.sqlite sbo-common.sqlite; do
    [ -s "$prefix/share/nvship/demo/$f" ] || fail "no demo company file $f"
done

# The package, built out of the tree's way.
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/package/nvship_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no nvship_*.deb"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libsqlite3-0 libodbc2 libcups2 libcurl4 libzint fonts-croscore qt6-translations-l10n tdsodbc odbcinst; do
    echo "$depends" | grep -q "$p" || fail "package does not depend on $p: $depends"
done
dpkg-deb -c "$deb" | grep -q ' \./usr/bin/nvship$' || fail "package holds no /usr/bin/nvship"
dpkg-deb -c "$deb" | grep -q ' \./usr/share/applications/nvship.desktop$' || fail "package holds no desktop entry"

# Its set-up registers "SQL Server" once, beside what the driver list holds.
dpkg-deb -e "$deb" "$work/control"
mkdir "$work/odbc"
printf '[FreeTDS]\nDriver=libtdsodbc.so\n' >"$work/odbc/odbcinst.ini"
ODBCSYSINI=$work/odbc sh "$work/control/postinst" configure
ODBCSYSINI=$work/odbc sh "$work/control/postinst" configure
[ "$(grep -c '^\[SQL Server\]' "$work/odbc/odbcinst.ini")" = 1 ] || fail "\"SQL Server\" not registered once"
grep -q '^\[FreeTDS\]' "$work/odbc/odbcinst.ini" || fail "the driver list lost an entry"
echo "test_install: passed"
