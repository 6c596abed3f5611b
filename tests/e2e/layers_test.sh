#!/bin/sh
# The floors hold on every build: in a copy of the sources configured as a
# plain `cmake -S . -B B` (no preset), an include slipped into the scene floor
# after configuring (one of a floor above, or one through "." or "..") makes
# `cmake --build B --target glintbox_scene` fail by itself, naming the file
# and line; a floor that prints is refused by the same check.
#
#   tests/e2e/layers_test.sh SOURCE_DIR
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset MAKEFLAGS MFLAGS MAKELEVEL
copy=$work/src
mkdir "$copy"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar cf -) | (cd "$copy" && tar xf -)
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}

cmake -S "$copy" -B "$work/B" -DGLINTBOX_TESTS=OFF >"$work/configure.log" 2>&1 || {
    cat "$work/configure.log"
    exit 1
}
scanner=$copy/scene/scanner.cpp
cp "$scanner" "$work/scanner.cpp"
line=$(($(grep -n '^#include' "$scanner" | tail -1 | cut -d: -f1) + 1))

for include in '"scene/../render/render_state.h"' '"./../render/render_state.h"' '"../render/render_state.h"' \
    '<scene/../render/render_state.h>' '"render/render_state.h"' '"trace/../render/camera.h"'; do
    sed "${line}i #include $include" "$work/scanner.cpp" >"$scanner"
    if cmake --build "$work/B" --target glintbox_scene >"$work/build.log" 2>&1; then
        fail "#include $include in scene/scanner.cpp built"
    elif ! grep -q "scene/scanner.cpp:$line: error: include" "$work/build.log"; then
        fail "#include $include was refused without naming its place"
        tail -20 "$work/build.log"
    else
        echo "ok: #include $include refused"
    fi
done
cp "$work/scanner.cpp" "$scanner"

# A floor that prints, anywhere on a code line, is refused; a comment
# line that speaks of printing is not.
driver=$copy/render/render_driver.cpp
cp "$driver" "$work/driver.cpp"
for code in 'static int n = std::printf("x");' 'static void f() {} // std::cerr' 'static const char* s = "stderr";'; do
    printf '%s\n' "$code" >>"$driver"
    if sh "$copy/scripts/check-layers" "$copy" render 2>"$work/check.log"; then
        fail "a floor's code line '$code' passed"
    else
        echo "ok: '$code' refused"
    fi
    cp "$work/driver.cpp" "$driver"
done
printf '%s\n' '// Nothing here calls printf: the reporter prints.' >>"$driver"
sh "$copy/scripts/check-layers" "$copy" render || fail "a comment line naming printf was refused"

[ "$failures" = 0 ] || exit 1
echo "all layer checks held"
