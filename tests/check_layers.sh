#!/bin/sh
# Fails on an #include that runs up the layers or sideways, and on a
# platform library or file class used outside platform/.
#
#   check_layers.sh SOURCE_DIR
#
# tests/layers-allowed.txt lists, one a line, findings known and being
# mended ("file: what"), so that the check holds the rest meanwhile; it is
# meant to be empty.
#
# Layers, lowest first: common, platform, localdb and sbo, labels and
# dispatch, editors, shell, app. A file includes its own folder and those
# below; localdb and sbo include neither each other, nor labels and dispatch.
# zint, curl, libcups, ODBC, libpq, sqlite3, GMime, QFile and QDir stay in platform/.
set -eu
src=${1:-.}
cd "$src"

rank() {
    case $1 in
    common) echo 0 ;; platform) echo 1 ;; localdb | sbo) echo 2 ;;
    labels | dispatch) echo 3 ;; editors) echo 4 ;; shell) echo 5 ;; app) echo 6 ;;
    *) echo "" ;;
    esac
}

bad=0
for folder in common platform localdb sbo labels dispatch editors shell app; do
    mine=$(rank "$folder")
    for file in $(find "$folder" -name '*.h' -o -name '*.cpp' | sort); do
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]*/' "$file" | while IFS= read -r hit; do
            target=$(echo "$hit" | sed 's/.*#[[:space:]]*include[[:space:]]*"\([a-z]*\)\/.*/\1/')
            theirs=$(rank "$target")
            [ -n "$theirs" ] || continue
            [ "$target" = "$folder" ] && continue
            if [ "$theirs" -ge "$mine" ]; then
                echo "$file:${hit%%:*}: $folder includes $target (up or sideways)"
            fi
        done
        if [ "$folder" != platform ]; then
            grep -nE '#[[:space:]]*include[[:space:]]*<(zint\.h|curl/|cups/|sql\.h|sqlext\.h|sqlite3\.h|libpq-fe\.h|gmime/|QFile>|QDir>)|\b(QFile|QDir)\b *[(:<a-zA-Z&]' "$file" \
                | sed "s|^|$file:|; s|\$| (only platform/ may use this)|" || true
        fi
    done
done >"${TMPDIR:-/tmp}/check_layers.$$"
found="${TMPDIR:-/tmp}/check_layers.$$"
allowed=tests/layers-allowed.txt
if [ -s "$allowed" ] && grep -v '^#' "$allowed" | grep -q .; then
    grep -v '^#' "$allowed" | grep . | while IFS= read -r known; do
        grep -qF "$known" "$found" || echo "check_layers: allowed but no longer found, remove it: $known" >&2
    done
    grep -v '^#' "$allowed" | grep . >"$found.allowed"
    grep -vF -f "$found.allowed" "$found" >"$found.left" || true
    mv "$found.left" "$found"
    rm -f "$found.allowed"
fi
if [ -s "$found" ]; then
    cat "$found"
    bad=1
fi
rm -f "${TMPDIR:-/tmp}/check_layers.$$"
exit $bad
