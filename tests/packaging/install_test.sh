#!/usr/bin/env bash
# The Linux edition installed as the platform's programs are:
#   install_test.sh <build folder> <source folder> <scratch folder> <devsite>
# 1. cmake --install into a scratch prefix puts every file in its place under
#    the edition's names: the programs in bin/, the menu entry, the icon in
#    the hicolor theme's sizes, the AppStream metadata, a man page per
#    program and the package's documents;
# 2. the desktop-file, AppStream and man page validators take them without a
#    word, and they name each other (the entry's program and icon, the
#    metadata's launchable and version);
# 3. every installed program (and the development site) answers --help and
#    --version on standard output with 0, at once, with no display;
# 4. cpack makes the Debian package, which lintian passes without an error;
#    it holds the same files, stripped, its copyright and changelog, and the
#    libraries the programs need among its dependencies.
set -uo pipefail

build=$1
source_dir=$2
work=$3
devsite=$4
source "$source_dir/scripts/e2e-common.sh"
eval "$("${EDITION_NAMES:?names the edition_names program of the chosen edition}")"

e2e_run=install

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
edition=$(sed -n 's/^EDITION:STRING=//p' "$build/CMakeCache.txt")
program="kestro-launcher-$edition"
package="kestro-launcher-$edition"
entry="kestro-launcher-$EDITION_TAG"
appstream_id="io.kestro.launcher.$EDITION_TAG"

# 1. The files.
cmake --install "$build" --prefix "$prefix" >"$work/install.out" 2>&1 ||
  fail "cmake --install: $(tail -20 "$work/install.out")"
expected=(
  "bin/$program" bin/zqxhelper bin/launcher-release
  "share/applications/$entry.desktop"
  "share/metainfo/$appstream_id.metainfo.xml"
  "share/man/man1/$program.1.gz" share/man/man1/zqxhelper.1.gz share/man/man1/launcher-release.1.gz
  "share/doc/$package/copyright" "share/doc/$package/changelog.gz"
)
for size in 16 32 48 128 256; do
  expected+=("share/icons/hicolor/${size}x$size/apps/$entry.png")
done
# Ruffle, the pages' Flash player, where the build has it: the launcher finds
# it under the data folder named after its program.
if [ -f "$build/bin/ruffle/ruffle.js" ]; then
  for file in "$build"/bin/ruffle/*; do
    expected+=("share/$program/ruffle/$(basename "$file")")
  done
fi
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "no $file in the installed tree"
done
for name in "$program" zqxhelper launcher-release; do
  [ -x "$prefix/bin/$name" ] || fail "bin/$name is not executable"
done
# Each icon is a picture of its size.
for size in 16 32 48 128 256; do
  got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x$size/apps/$entry.png") ||
    fail "the ${size}px icon is not a picture"
  [ "$got" = "${size}x$size" ] || fail "the ${size}px icon is $got"
done

# 2. The validators, and the files naming each other.
desktop="$prefix/share/applications/$entry.desktop"
desktop-file-validate "$desktop" >"$work/desktop.out" 2>&1 || fail "desktop-file-validate: $(cat "$work/desktop.out")"
[ -s "$work/desktop.out" ] && fail "desktop-file-validate warns: $(cat "$work/desktop.out")"
has -xF "Exec=$program" <"$desktop" || fail "the menu entry does not start $program: $(cat "$desktop")"
has -xF "Icon=$entry" <"$desktop" || fail "the menu entry's icon is not $entry"
has -xF "Name=$EDITION_LAUNCHER_TITLE" <"$desktop" || fail "the menu entry is not named $EDITION_LAUNCHER_TITLE"
metainfo="$prefix/share/metainfo/$appstream_id.metainfo.xml"
appstreamcli validate --no-net --explain "$metainfo" >"$work/appstream.out" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/appstream.out")"
has -F "<launchable type=\"desktop-id\">$entry.desktop</launchable>" <"$metainfo" ||
  fail "the metadata does not launch $entry.desktop"
has -F "<release version=\"$EDITION_VERSION\"" <"$metainfo" || fail "no release $EDITION_VERSION in the metadata"
has -F "<content_rating" <"$metainfo" || fail "no content rating in the metadata"
for page in "$program" zqxhelper launcher-release; do
  file="$prefix/share/man/man1/$page.1.gz"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" >"$work/man-$page.txt" 2>"$work/man-$page.err" ||
    fail "man cannot render $page.1"
  [ -s "$work/man-$page.err" ] && fail "man warns about $page.1: $(cat "$work/man-$page.err")"
  has -F "$page" <"$work/man-$page.txt" || fail "the page of $page does not name it"
done

# 3. --help and --version: standard output, 0, no display, at once.
answers() {
  local path=$1 option out
  for option in --help --version; do
    out="$work/answer.out"
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$path" "$option" >"$out" 2>"$work/answer.err"
    local code=$?
    [ $code = 0 ] || fail "$(basename "$path") $option ended with $code: $(cat "$work/answer.err")"
    [ -s "$out" ] || fail "$(basename "$path") $option printed nothing on standard output"
    [ -s "$work/answer.err" ] && fail "$(basename "$path") $option wrote to standard error: $(cat "$work/answer.err")"
    if [ "$option" = --help ]; then
      has -i 'usage' <"$out" || fail "$(basename "$path") --help shows no usage: $(cat "$out")"
    fi
  done
}
for name in "$program" zqxhelper launcher-release; do answers "$prefix/bin/$name"; done
answers "$devsite"
has -F "$EDITION_VERSION" < <("$prefix/bin/$program" --version) || fail "the launcher's version is not $EDITION_VERSION"

# 4. The Debian package.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.out" 2>&1 ||
  fail "cpack: $(tail -20 "$work/cpack.out")"
deb=$(compgen -G "$work/package/${package}_*.deb" | head -n1)
[ -n "$deb" ] || fail "no package ${package}_*.deb: $(ls "$work/package")"
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.out" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.out")"
has '^E:' <"$work/lintian.out" && fail "lintian reports errors: $(cat "$work/lintian.out")"
[ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "the package is not named $package"
[ "$(dpkg-deb -f "$deb" Version)" = "$EDITION_VERSION" ] || fail "the package's version is not $EDITION_VERSION"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libgtk-3-0 libwebkit2gtk-4.1-0 libcurl4 libssl3; do
  has -F "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
dpkg-deb -x "$deb" "$work/unpacked" || fail "cannot unpack the package"
for file in "${expected[@]}"; do
  [ -f "$work/unpacked/usr/$file" ] || fail "no /usr/$file in the package"
done
for name in "$program" zqxhelper launcher-release; do
  readelf -S "$work/unpacked/usr/bin/$name" | has -E '\.(symtab|debug_info)' &&
    fail "/usr/bin/$name in the package is not stripped"
done
gzip -dc "$work/unpacked/usr/share/doc/$package/changelog.gz" | has -F "$package ($EDITION_VERSION)" ||
  fail "the changelog has no entry for $EDITION_VERSION"
echo "PASS [install]"
