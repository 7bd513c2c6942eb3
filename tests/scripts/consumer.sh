#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds a host program with
# find_package(velktrell) and with pkg-config, and runs both on a transducer.
# Then builds the README's example program the same way and runs it on a
# good and on damaged archives: it must survive every one of them (its
# handler for the archive exceptions prints one line and returns 1).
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

# The README's example, taking the archive from the command line.
awk '/^## Using the library/ {in_section = 1}
     in_section && /^```cpp/ {in_code = 1; next}
     in_code && /^```/ {exit}
     in_code {print}' "$src/README.md" >"$work/readme.cc"
grep -q 'int main() {' "$work/readme.cc" &&
  grep -q '"/usr/local/share/velktrell/en-US.zvelk"' "$work/readme.cc" ||
  { echo "README example not found as expected"; exit 1; }
sed -i 's|int main() {|int main(int, char** argv) {|;
        s|"/usr/local/share/velktrell/en-US.zvelk"|argv[1]|' "$work/readme.cc"
c++ -std=c++17 "$work/readme.cc" -o "$work/readme-example" \
  $(pkg-config --define-variable=prefix="$work/prefix" --cflags --libs velktrell)
mkdir -p "$work/archives"
"$build/tests/velk_write_fixture" --archives "$work/archives"
"$work/readme-example" "$work/archives/good.zvelk" >/dev/null ||
  { echo "README example failed on a good archive"; exit 1; }
for damaged in cut-short more-input-symbols long-symbol bad-index not-an-archive; do
  status=0
  "$work/readme-example" "$work/archives/$damaged.zvelk" \
    >"$work/readme.out" 2>"$work/readme.err" || status=$?
  lines="$(wc -l <"$work/readme.err")"
  if [ "$status" != 1 ] || [ "$lines" != 1 ]; then
    echo "README example on $damaged.zvelk: status $status, stderr:"
    cat "$work/readme.err"; exit 1
  fi
done
echo "consumer builds and runs; the README example survives damaged archives"
