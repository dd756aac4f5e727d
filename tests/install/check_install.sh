#!/bin/sh
# check_install.sh <build dir> <this dir>
set -eu
build=$1
here=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(ls -d "$work"/prefix/lib* | head -n 1)
test -f "$work/prefix/include/zibname/zibname.h"
test -f "$libdir/pkgconfig/zibname.pc"

# A C11 program compiled with the installed pkg-config file.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
${CC:-cc} -std=c11 -Wall -Wextra -Werror -pedantic -o "$work/consumer" "$here/consumer.c" \
    $(pkg-config --cflags --libs zibname)
LD_LIBRARY_PATH="$libdir" "$work/consumer"

# A CMake project using find_package(zibname).
cmake -S "$here/cmake_consumer" -B "$work/cmake_build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake_build" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake_build/consumer"
echo "installed header, library, pkg-config file and CMake package work"
