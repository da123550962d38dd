#!/usr/bin/env bash
# Runs the README's two set-up commands on a fresh Debian 12 (bookworm):
# a minimal root made by debootstrap in a temporary folder, with the
# committed files of this working tree (git archive HEAD) in /root/tritree.
# The commands are taken from README.md's set-up section as they stand, then
# run as root in a chroot one after the other in the same folder: the first
# (build and run the example), the second (build and run the whole suite),
# and the first again. apt installs no Recommends there (as with
# --no-install-recommends), so each command must name every package it
# needs. Prints how long each step took.
#
#   sudo tools/check_fresh_machine.sh          # needs root and debootstrap
#
# DEBIAN_MIRROR overrides the archive (default http://deb.debian.org/debian);
# KEEP_ROOT=1 keeps the root folder for a look afterwards.
set -euo pipefail

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [ "$(id -u)" -ne 0 ]; then
  echo "check_fresh_machine: run as root (debootstrap, mount and chroot need it)" >&2
  exit 2
fi
command -v debootstrap >/dev/null || { echo "check_fresh_machine: debootstrap is not installed" >&2; exit 2; }

# The README's set-up commands: the sh code blocks of the section
# "## Set-up on a fresh machine", up to the next heading.
mapfile -t commands < <(awk '
  !in_block && /^#/ { in_section = ($0 ~ /^## Set-up on a fresh machine/) }
  in_section && /^```sh$/ { in_block = 1; block = ""; next }
  in_section && in_block && /^```$/ { in_block = 0; print block; next }
  in_section && in_block { block = (block == "" ? $0 : block " " $0) }
' "$repo/README.md")
if [ ${#commands[@]} -ne 2 ]; then
  echo "check_fresh_machine: README.md's set-up section has ${#commands[@]} commands, not 2" >&2
  exit 1
fi
if ! grep -Fxq -- "${commands[1]}" "$repo/.ci/run"; then
  echo "check_fresh_machine: .ci/run does not run the README's second command as it stands" >&2
  exit 1
fi
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "check_fresh_machine: note: uncommitted changes are not part of the check (git archive HEAD)"
fi

work=$(mktemp -d "${TMPDIR:-/var/tmp}/tritree-fresh.XXXXXX")
root=$work/root
logs=$work/logs
mkdir -p "$root" "$logs"
mounted=()

cleanup() {
  local status=$? i
  set +e  # clean up as far as possible
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  # What a failed debootstrap may have left mounted, deepest first.
  findmnt -rn -o TARGET | grep -F -- "$root/" | sort -r | while read -r target; do
    umount "$target" 2>/dev/null || umount -l "$target"
  done
  if findmnt -rn -o TARGET | grep -Fq -- "$root"; then
    echo "check_fresh_machine: something is still mounted under $root; it is left in place" >&2
  elif [ "${KEEP_ROOT:-0}" = 1 ]; then
    echo "check_fresh_machine: the root is kept in $root, the logs in $logs"
  elif [ "$status" -ne 0 ]; then
    rm -rf --one-file-system "$root"
    echo "check_fresh_machine: the logs are kept in $logs"
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_in_root() {  # mount_in_root TARGET MOUNT-ARGUMENTS...
  local target=$root$1
  shift
  mount "$@" "$target"
  mounted+=("$target")
}

# step NAME COMMAND...: runs COMMAND with its output in the step's log; prints
# the time taken, and the end of the log when it fails.
step() {
  local name=$1 log="$logs/$1.log" start end status=0
  shift
  start=$(date +%s)
  "$@" >"$log" 2>&1 || status=$?
  end=$(date +%s)
  printf '%-28s %5d s  %s\n' "$name" $((end - start)) "$([ $status -eq 0 ] && echo ok || echo "FAILED ($status)")"
  if [ $status -ne 0 ]; then
    echo "--- end of $log:"
    tail -n 40 "$log"
    exit 1
  fi
}

in_root() {  # in_root COMMAND: runs a shell command as root of the fresh machine
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/tritree && $1"
}

copy_tree() {
  mkdir -p "$root/root/tritree"
  git -C "$repo" archive HEAD | tar -x -C "$root/root/tritree"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  echo 'APT::Install-Recommends "false";' >"$root/etc/apt/apt.conf.d/99no-recommends"
}

echo "commit $(git -C "$repo" rev-parse --short HEAD); fresh bookworm root in $root"
step debootstrap debootstrap --variant=minbase bookworm "$root" "$mirror"
mount_in_root /proc -t proc proc
mount_in_root /sys -t sysfs sysfs
mount_in_root /dev --bind /dev
mount_in_root /dev/pts --bind /dev/pts
step copy-committed-tree copy_tree
step first-command in_root "${commands[0]}"
echo "  printed: $(tail -n 1 "$logs/first-command.log")"
step second-command in_root "${commands[1]}"
echo "  $(grep -E 'tests passed' "$logs/second-command.log" | tail -n 1)"
step first-command-again in_root "${commands[0]}"
echo "  printed: $(tail -n 1 "$logs/first-command-again.log")"
echo "the README's set-up commands work on a fresh Debian 12"
