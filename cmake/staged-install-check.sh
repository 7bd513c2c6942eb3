#!/bin/sh
# Installs the build tree into a scratch prefix and checks that a module
# meant for another program's directory landed below that prefix, at that
# directory's path, and not in the directory itself.
#   staged-install-check.sh BUILD_DIR WORK_DIR MODULE_DIR MODULE_FILE
set -eu
build="$1" work="$2" module_dir="$3" module="$4"
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
staged="$work/prefix/${module_dir#/}/$module"
if [ ! -f "$staged" ]; then
  echo "$module is not at $staged; the install said:" >&2
  cat "$work/install.log" >&2
  exit 1
fi
if grep -F -- "Installing: $module_dir/" "$work/install.log" >&2; then
  echo "the install wrote outside its prefix" >&2
  exit 1
fi
rm -rf "$work"
echo "$module staged at $staged"
