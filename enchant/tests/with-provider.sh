#!/bin/sh
# Runs a command with the provider module visible in Enchant's module
# directory, which is the only place Enchant 2.3 loads providers from.
#   with-provider.sh MODULE MODULE_DIR COMMAND [ARGS...]
#
# Where mount namespaces are available (to root, or to anyone in a user
# namespace of their own where the kernel allows those) the command runs in
# a namespace of its own, in which a copy of the module directory with
# MODULE added is mounted over MODULE_DIR: nothing on the machine changes
# and other processes see nothing. Otherwise, when
# MODULE_DIR is writable (CI runs as root), MODULE is copied there for the
# run, under a lock, and removed afterwards, any file it displaced put back.
# Otherwise the command is skipped (status 77).
set -eu
module="$1" module_dir="$2"
shift 2
name=enchant_velktrell.so

if [ "${VELK_ENCHANT_NAMESPACE:-}" = 1 ]; then
  # Inside the private namespace.
  stage="$(mktemp -d /tmp/velk-enchant-modules-XXXXXX)"
  trap 'rm -rf "$stage"' EXIT
  for provider in "$module_dir"/*.so; do
    if [ -e "$provider" ] && [ "$(basename "$provider")" != "$name" ]; then
      cp "$provider" "$stage/"
    fi
  done
  cp "$module" "$stage/$name"
  mount --bind "$stage" "$module_dir"
  status=0
  "$@" || status=$?
  umount "$module_dir"
  exit "$status"
fi

if [ -d "$module_dir" ]; then
  for namespaces in "--mount" "--user --map-root-user --mount"; do
    # shellcheck disable=SC2086 # the options are words
    if unshare $namespaces --propagation private true 2>/dev/null; then
      VELK_ENCHANT_NAMESPACE=1 exec unshare $namespaces \
        --propagation private sh "$0" "$module" "$module_dir" "$@"
    fi
  done
fi

if [ -d "$module_dir" ] && [ -w "$module_dir" ]; then
  exec 9>/tmp/velk-enchant-module.lock
  flock 9
  target="$module_dir/$name"
  backup="$module_dir/.$name.velk-test-backup"
  if [ -e "$target" ]; then mv "$target" "$backup"; fi
  trap 'rm -f "$target"; if [ -e "$backup" ]; then mv "$backup" "$target"; fi' EXIT
  cp "$module" "$target"
  status=0
  "$@" || status=$?
  exit "$status"
fi

echo "cannot place the provider in $module_dir (no mount namespace, not" \
  "writable); skipped" >&2
exit 77
