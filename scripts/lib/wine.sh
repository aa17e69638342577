# Sourced by wine-run and the scripts: where Wine's loader and server are,
# found here once. Debian's wine64 puts the loader on the PATH and keeps
# the server in /usr/lib/wine.
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || true)
if [ -z "$wineserver" ]; then
    for candidate in /usr/lib/wine/wineserver /usr/lib/wine/wineserver64; do
        if [ -x "$candidate" ]; then
            wineserver=$candidate
            break
        fi
    done
fi
if [ -z "$wineserver" ]; then
    echo "cannot find the Wine server (wineserver)" >&2
    exit 1
fi
