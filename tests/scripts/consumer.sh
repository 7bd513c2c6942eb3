#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds a host program with
# find_package(velktrell) and with pkg-config, and runs both on a transducer.
#   consumer.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src="$1"; build="$2"; work="$3"
rm -rf "$work"; mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cmake -S "$src/tests/consumer" -B "$work/cmake-build" \
  -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
libdir="$(dirname "$(find "$work/prefix" -name 'libvelktrell.so' | head -1)")"
export LD_LIBRARY_PATH="$libdir"
# A one-arc transducer accepting "a", written by the test program's helper.
"$build/tests/velk_write_fixture" "$work/a.velk"
out="$("$work/cmake-build/consumer" "$work/a.velk" a)"
[ "$out" = "a" ] || { echo "cmake consumer printed '$out'"; exit 1; }
export PKG_CONFIG_PATH="$libdir/pkgconfig"
c++ -std=c++17 "$src/tests/consumer/main.cc" -o "$work/pc-consumer" \
  $(pkg-config --define-variable=prefix="$work/prefix" --cflags --libs velktrell)
out="$("$work/pc-consumer" "$work/a.velk" a)"
[ "$out" = "a" ] || { echo "pkg-config consumer printed '$out'"; exit 1; }
echo "consumer builds and runs"
