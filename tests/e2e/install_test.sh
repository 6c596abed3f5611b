#!/bin/sh
# Installs the build into a temporary prefix and renders an installed
# example from another directory: its textures must be found beside it. The
# manual page must render without warnings.
#   install_test.sh <build dir>
set -eu
build=$1
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/glimmer bin/glimkit share/man/man1/glimmer.1 share/man/man1/glimkit.1 \
    share/doc/glintbox/scene-format.md share/glintbox/examples/models/twisted-star.obj \
    share/glintbox/examples/scenes/shapes.scn share/glintbox/examples/textures/tiles.bmp; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
cd "$work"
env -u DISPLAY "$prefix/bin/glimmer" 32 "$prefix/share/glintbox/examples/scenes/shapes.scn" shapes.png \
    >stdout.txt 2>stderr.txt || { cat stdout.txt stderr.txt; exit 1; }
if grep -q -e "texture '" -e '^Error' stderr.txt; then cat stderr.txt; exit 1; fi
[ "$(head -c 4 shapes.png | od -An -c | tr -d ' ')" = "211PNG" ] || { echo "no PNG written"; exit 1; }
warnings=$(groff -man -ww -z "$prefix/share/man/man1/glimmer.1" "$prefix/share/man/man1/glimkit.1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
# The installed companion converts the installed model.
"$prefix/bin/glimkit" mesh "$prefix/share/glintbox/examples/models/twisted-star.obj" --up z >star.inc 2>/dev/null
[ "$(grep -c '^triangle' star.inc)" -gt 100 ] || { echo "glimkit converted nothing"; exit 1; }
echo "installed and rendered"
