#!/bin/sh
# A scene whose tables do not fit in the memory the process may have (here a
# limit on its address space) is refused while it is read: status 1, the
# statement named, nothing rendered or written, no other word.
#
#   tests/e2e/memory_test.sh GLIMMER
set -eu
glimmer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# 1.5 million triangles: half a gigabyte of records.
awk 'BEGIN {
    print "eye { 0 0 -4 }"
    print "image { <-1 1 -2> <1 1 -2> <1 -1 -2> <-1 -1 -2> }"
    print "light_position { 0 5 -5 }"
    print "material { <1 0 0> <1 1 1> <0.2 0.7 0.3 10> 0 <1 1> }"
    for (i = 0; i < 1500000; i++) printf "triangle { <%d, 0, 9>, <%d, 1, 9>, <%d, 0, 10> }\n", i, i, i
}' >big.scn
status=0
(ulimit -v 700000 && exec env -u DISPLAY GLIMMER_THREADS=1 "$glimmer" 16 big.scn out.ppm >out.txt 2>err.txt) ||
    status=$?
failures=0
fail() {
    echo "FAILED: $1"
    failures=$((failures + 1))
}
[ "$status" = 1 ] || fail "status $status, not 1"
grep -Eq '^big\.scn:[0-9]+: no memory for more primitives \([0-9]+ primitives read\): the scene does not fit in the memory available, so it is not rendered$' err.txt ||
    fail "the refusal names the statement: $(cat err.txt)"
[ "$(grep -c . err.txt)" = 1 ] || fail "one line on standard error: $(cat err.txt)"
[ ! -e out.ppm ] || fail "an image was written"
grep -q '^\[raytracing\]' out.txt && fail "it went on to render"
# A band of rows whose picture fits but whose following of the
# anti-aliasing pass would not is refused on the command line.
printf 'eye { 0 0 -4 }\nimage { <-1 1 -2> <1 1 -2> <1 -1 -2> <-1 -1 -2> }\n' >small.scn
status=0
(ulimit -v 700000 && exec env -u DISPLAY "$glimmer" --rows 0-1499 4000 small.scn band.ppm >band.txt 2>&1) ||
    status=$?
[ "$status" = 2 ] || fail "the band is refused with status 2, not $status: $(cat band.txt)"
grep -q 'refused: the picture needs' band.txt || fail "the refusal says why: $(cat band.txt)"
status=0
(ulimit -v 700000 && exec env -u DISPLAY "$glimmer" --rows 0-99 4000 small.scn band.ppm >band.txt 2>&1) ||
    status=$?
[ "$status" = 0 ] || fail "a band of 100 rows renders, status $status: $(cat band.txt)"
[ "$failures" = 0 ] || exit 1
echo "a scene, and a band of rows, past the memory available are refused"
