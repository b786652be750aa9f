#!/usr/bin/env bash
# Renders the program icon's PNG sizes from postrix.svg. Run it after changing the SVG; the PNGs are
# committed, so a build needs no converter.
set -euo pipefail
icons="$(cd "$(dirname "$0")" && pwd)/icons"
for size in 48 128 256; do
    if command -v rsvg-convert >/dev/null; then
        rsvg-convert -w "$size" -h "$size" "$icons/postrix.svg" -o "$icons/postrix-$size.png"
    else
        # ImageMagick (not /usr/local/bin/convert, which is something else on some machines).
        /usr/bin/convert -background none -density $((96 * size / 128)) "$icons/postrix.svg" \
            -resize "${size}x${size}" -strip "$icons/postrix-$size.png"
    fi
done
