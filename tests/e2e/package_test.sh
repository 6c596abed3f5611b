#!/bin/sh
# make install into a scratch DESTDIR: the installed programs run, their
# manual pages and bash completion are in place; make uninstall removes every
# file it put there; make deb builds a package whose dependencies name the
# shared libraries, which dpkg-deb extracts and whose programs run. Nothing
# is installed system-wide.
#
#   tests/e2e/package_test.sh SOURCE_DIR
set -eu
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A make of our own, not a part of the make that runs the tests.
unset MAKEFLAGS MFLAGS MAKELEVEL
cd "$source_dir"
failures=0
check() {
    what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

make -s install PREFIX=/usr/local DESTDIR="$work/dest" >"$work/install.log"
prefix=$work/dest/usr/local
check "glimmer is installed and tells its version" \
    sh -c "'$prefix/bin/glimmer' --version | grep -q '^glimmer (Glintbox) '"
mkdir "$work/elsewhere"
check "the installed glimmer renders an installed example from any folder, its textures found" \
    sh -c "cd '$work/elsewhere' && env -u DISPLAY '$prefix/bin/glimmer' 24 \
        '$prefix/share/glintbox/examples/scenes/shapes.scn' shapes.png >/dev/null 2>stderr.txt &&
        ! grep -q \"texture '\" stderr.txt && test \"\$(head -c 4 shapes.png | od -An -c | tr -d ' ')\" = 211PNG"
check "the installed glimkit converts the installed model" \
    sh -c "'$prefix/bin/glimkit' mesh --up z '$prefix/share/glintbox/examples/models/twisted-star.obj' 2>/dev/null |
        grep -c '^triangle' | awk '{ exit !(\$1 > 100) }'"
check "the installed glimkit works out a camera" \
    sh -c "'$prefix/bin/glimkit' camera --eye=0,1,-5 --look-at 0,0,0 | grep -q '^eye { 0 1 -5 }'"
check "the manual pages are installed, compressed, and render without warnings" \
    sh -c "test -z \"\$(zcat '$prefix/share/man/man1/glimmer.1.gz' | groff -man -ww -z 2>&1)\" &&
        test -z \"\$(zcat '$prefix/share/man/man1/glimkit.1.gz' | groff -man -ww -z 2>&1)\" &&
        test -z \"\$(zcat '$prefix/share/man/man1/glimmer-lsp.1.gz' | groff -man -ww -z 2>&1)\""
check "the licence and the changelog are installed" \
    sh -c "grep -q 'License: Expat' '$prefix/share/doc/glintbox/copyright' && zcat '$prefix/share/doc/glintbox/changelog.gz' | grep -q '^glintbox '"
check "the guides are installed" sh -c "cd '$prefix/share/doc/glintbox' &&
    test -f scene-format.md -a -f animation.md -a -f editors.md"
check "the language server answers and Vim's syntax files are in place" sh -c "
    '$prefix/bin/glimmer-lsp' --version | grep -q '^glimmer-lsp (Glintbox) ' &&
    test -f '$prefix/share/vim/vimfiles/syntax/glintbox.vim' -a -f '$prefix/share/vim/vimfiles/ftdetect/glintbox.vim' &&
    test -f '$prefix/share/glintbox/editors/glintbox.tmLanguage.json'"
check "the installed glimmer's help names the installed guide and the manual page" \
    sh -c "'$prefix/bin/glimmer' --help | grep -q '$prefix/share/doc/glintbox/scene-format.md' &&
        '$prefix/bin/glimmer' --help | grep -q 'man glimmer'"
completion() {
    bash -c ". '$prefix/share/bash-completion/completions/$1'; COMP_WORDS=($2); COMP_CWORD=\$((\${#COMP_WORDS[@]} - 1));
        _$1; echo \"\${COMPREPLY[*]}\""
}
check "bash completes glimmer's options" test "$(completion glimmer 'glimmer --wa')" = "--watch"
check "bash completes glimkit's verbs" test "$(completion glimkit 'glimkit ca')" = "camera"
mkdir "$work/names" && touch "$work/names/my room.scn" "$work/names/odd\$name.obj"
spaced() {
    (cd "$work/names" && bash -c ". '$prefix/share/bash-completion/completions/$1'; COMP_WORDS=($2); COMP_CWORD=\$((\${#COMP_WORDS[@]} - 1));
        _$1; printf '[%s]' \"\${COMPREPLY[@]}\"")
}
check "bash completes a scene name with a blank as one word" test "$(spaced glimmer 'glimmer my')" = "[my room.scn]"
check "and a model name with a shell character" test "$(spaced glimkit 'glimkit mesh odd')" = "[odd\$name.obj]"

# The user's own since: an installed example edited, and an installed folder
# replaced by a link to a folder of theirs (holding copies of the same
# files). Uninstall removes neither, and says so.
examples=$prefix/share/glintbox/examples
echo "# mine" >>"$examples/scenes/glass.scn"
mkdir "$work/mine"
mv "$examples/textures" "$work/mine/textures"
ln -s "$work/mine/textures" "$examples/textures"
textures=$(ls "$work/mine/textures" | wc -l)
make -s uninstall PREFIX=/usr/local DESTDIR="$work/dest" >"$work/uninstall.log"
check "make uninstall keeps an installed file the user edited, and says why" sh -c "
    grep -q '# mine' '$examples/scenes/glass.scn' &&
    grep -q 'Kept: $examples/scenes/glass.scn: changed since it was installed' '$work/uninstall.log'"
check "and never follows a link the user put in place of an installed folder" sh -c "
    test \"\$(ls '$work/mine/textures' | wc -l)\" = '$textures' && test -L '$examples/textures' &&
    grep -q 'Kept: .*reached through the symbolic link' '$work/uninstall.log'"
check "and removes every other file it installed" \
    test "$(find "$work/dest" ! -type d | sort)" = "$(printf '%s\n' "$examples/scenes/glass.scn" "$examples/textures")"

# Into a prefix of its own: uninstall leaves nothing behind, not even the
# folders install made.
make -s install PREFIX=/opt/glintbox DESTDIR="$work/fresh" >"$work/install2.log"
make -s uninstall PREFIX=/opt/glintbox DESTDIR="$work/fresh" >"$work/uninstall2.log"
check "make uninstall removes the folders its install made" test -z "$(find "$work/fresh" -mindepth 1)"

make -s deb DEB_DIR="$work/deb" >"$work/deb.log" 2>&1
package=$(ls "$work"/deb/glintbox_*_*.deb)
check "the package is named glintbox_<version>_<arch>.deb" \
    sh -c "basename '$package' | grep -Eq '^glintbox_[0-9]+\.[0-9]+\.[0-9]+_[a-z0-9]+\.deb$'"
depends=$(dpkg-deb -f "$package" Depends)
for library in libpng16-16 libjpeg62-turbo libassimp5 libglut3.12; do
    check "the package depends on $library" sh -c "echo '$depends' | grep -q '$library'"
done
check "lintian finds no error in the package" sh -c "lintian --fail-on error '$package' >'$work/lintian.log' 2>&1"
dpkg-deb -x "$package" "$work/root"
check "the package holds the programs, their manual pages, the examples and completion" sh -c "
    cd '$work/root/usr' && test -x bin/glimmer -a -x bin/glimkit -a -x bin/glimmer-lsp -a -f share/man/man1/glimmer.1.gz \
        -a -f share/glintbox/examples/scenes/glass.scn -a -f share/bash-completion/completions/glimmer"
check "the packaged glimmer renders a packaged example to JPEG" \
    sh -c "cd '$work/elsewhere' && env -u DISPLAY '$work/root/usr/bin/glimmer' 24 \
        '$work/root/usr/share/glintbox/examples/scenes/glass.scn' glass.jpg >/dev/null 2>&1 &&
        test \"\$(head -c 3 glass.jpg | od -An -tx1)\" = ' ff d8 ff'"

[ "$failures" -eq 0 ]
