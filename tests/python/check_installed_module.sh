#!/bin/sh
# check_installed_module.sh <build dir> <python3> <package dir below the prefix>
# Installs into a scratch prefix, moves it, and imports the module from
# there with nothing but PYTHONPATH: the module finds its library itself.
set -eu
build=$1
python=$2
packages=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mv "$work/prefix" "$work/moved"
test -f "$work/moved/$packages/zibname/__init__.pyi"
test -f "$work/moved/$packages/zibname/py.typed"
cd "$work"
env -u LD_LIBRARY_PATH PYTHONPATH="$work/moved/$packages" PYTHONDONTWRITEBYTECODE=1 "$python" -c '
import zibname
assert zibname.__file__.startswith("'"$work/moved"'"), zibname.__file__
job = zibname.Naming(schema="####\\$$$$####", root="SCAN", prefix="scans", suffix=".tif")
assert job.name(1, 1, "back").file == "scans/0001/SCAN0002.tif"
'
echo "the installed module imports from a moved prefix"
