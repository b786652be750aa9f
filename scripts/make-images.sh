#!/usr/bin/env bash
# Draws the splash, About and window pictures at 1x and 2x (Qt picks "name@2x.png" on a display with a device
# pixel ratio of 2). Run it after changing a picture; the PNGs are committed, so a build needs no ImageMagick.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/src/gui/resources/images"
top='#0b1f4e'
bottom='#2f6ed5'
bold=DejaVu-Sans-Bold
plain=DejaVu-Sans

draw() { # scale suffix
    local s=$1 suffix=$2
    convert -size $((250 * s))x$((164 * s)) "gradient:${top}-${bottom}" \
        -font "$bold" -pointsize $((40 * s)) -fill white -gravity center -annotate +0-$((16 * s)) 'Postrix' \
        -font "$plain" -pointsize $((12 * s)) -fill '#dfe8ff' -annotate +0+$((22 * s)) \
        'Submit once. Reach every site.' -strip "$out/splash${suffix}.png"
    convert -size $((96 * s))x$((96 * s)) "gradient:${top}-${bottom}" \
        -font "$bold" -pointsize $((56 * s)) -fill white -gravity center -annotate +0+0 'P' \
        -strip "$out/about${suffix}.png"
    convert -size $((64 * s))x$((64 * s)) "gradient:${top}-${bottom}" \
        -font "$bold" -pointsize $((40 * s)) -fill white -gravity center -annotate +0+0 'P' \
        -strip "$out/postrix${suffix}.png"
}

draw 1 ''
draw 2 '@2x'
