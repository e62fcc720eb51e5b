#!/bin/sh
# Draws the program's icon, a small television set, at 32 x 32 and 16 x 16 pixels in at most 16
# colours. Each size is drawn for its own grid rather than scaled, so the small one stays crisp.
# The larger sizes (48, 64, 128, 256) are the same drawing in lg-remote.svg, rendered.
# The files are committed; run this (ImageMagick, and rsvg-convert from librsvg2-bin) only after
# changing a drawing.
#
# The PNG files and the SVG are installed for the desktop entry and the software centres. The
# program builds the two small pictures in from the XPM copies, which QtGui reads directly, without
# looking for an image format plugin.
set -e
cd "$(dirname "$0")"

for size in 48 64 128 256; do
  rsvg-convert -w $size -h $size lg-remote.svg -o lg-remote-$size.png
done

convert -size 32x32 xc:none +antialias \
  -stroke '#303030' -strokewidth 1 \
  -draw 'line 15,8 9,2' -draw 'line 16,8 22,2' \
  -fill '#303030' -draw 'rectangle 8,1 9,2' -draw 'rectangle 22,1 23,2' \
  -fill '#303030' -draw 'rectangle 6,27 8,30' -draw 'rectangle 23,27 25,30' \
  -stroke '#202020' -fill '#8A5A32' -draw 'roundrectangle 1,8 30,27 3,3' \
  -stroke '#5C3A1E' -fill '#A8743F' -draw 'roundrectangle 3,10 28,25 2,2' \
  -stroke '#202020' -fill '#1D4F91' -draw 'roundrectangle 4,11 21,24 2,2' \
  -stroke none -fill '#3F86D6' -draw 'rectangle 6,13 19,22' \
  -fill '#7FB6F0' -draw 'rectangle 6,13 11,14' -draw 'rectangle 6,15 7,17' \
  -stroke '#202020' -fill '#D8D8D8' -draw 'circle 25,14 25,16' -draw 'circle 25,20 25,22' \
  -stroke none -fill '#FFFFFF' -draw 'point 24,13' -draw 'point 24,19' \
  -colors 16 PNG8:lg-remote-32.png

convert -size 16x16 xc:none +antialias \
  -stroke '#303030' -strokewidth 1 \
  -draw 'line 7,4 4,1' -draw 'line 8,4 11,1' \
  -stroke none -fill '#303030' -draw 'rectangle 3,14 4,15' -draw 'rectangle 11,14 12,15' \
  -stroke '#202020' -fill '#8A5A32' -draw 'rectangle 0,4 15,13' \
  -stroke '#202020' -fill '#1D4F91' -draw 'rectangle 2,6 10,11' \
  -stroke none -fill '#3F86D6' -draw 'rectangle 3,7 9,10' \
  -fill '#7FB6F0' -draw 'rectangle 3,7 5,7' \
  -fill '#D8D8D8' -draw 'rectangle 12,6 13,7' -draw 'rectangle 12,9 13,10' \
  -colors 16 PNG8:lg-remote-16.png

for size in 16 32; do
  convert lg-remote-$size.png xpm:- |
    sed "s/^static const char \*_\[\] = {/static const char *const lg_remote_${size}_xpm[] = {/" > lg-remote-$size.xpm
done

# The Windows icon: the same six images in one .ico (icoutils), the 256 pixel one kept as PNG
# inside it, as Windows' own icons keep it. Committed, so that a build on Windows needs no icotool.
icotool -c -o windows/lg-remote.ico lg-remote-16.png lg-remote-32.png lg-remote-48.png lg-remote-64.png \
  lg-remote-128.png --raw=lg-remote-256.png
