#!/bin/sh
# Installs the build into a scratch prefix and runs the installed tool there.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
tool=$prefix/bin/zibname
test -f "$prefix/share/man/man1/zibname.1"
# --version names the dialog module installed beside the library, and says
# so when there is none.
version=$("$tool" --version)
echo "$version" | grep -q '^zibname [0-9]'
echo "$version" | grep -q '^library libzibname.so.1 [0-9]'
module=$(find "$prefix" -name libzibname-gtk.so.1)
if [ -n "$module" ]; then
    echo "$version" | grep -q '^dialog module libzibname-gtk.so.1 [0-9.]* (GTK 3\.'
    rm "$module"
fi
"$tool" --version | grep -qx 'dialog module libzibname-gtk.so.1 not installed'
out=$(cd "$prefix" && "$tool" names -s '$$$$####.tif;' -r SCAN -p scans 2)
echo "$out" | grep -q 'scans/SCAN0002.tif'

# The failure-injection hook of the tests' build is not in the installed tool.
mkdir "$prefix/pages" && echo 1 > "$prefix/pages/p1.pgm"
(cd "$prefix" && ZIBNAME_TOOL_FAIL_AT=1 "$tool" store -q -s '$$$$##' -r S -p stored pages) | grep -q '^stored 1 page'
test -f "$prefix/stored/S01.pgm"
echo "installed tool ran: $out"
