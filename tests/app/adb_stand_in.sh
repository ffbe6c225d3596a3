#!/usr/bin/env bash
# Stand-in for the adb beside the program in the pairing tests. It answers
# "mdns services" and "pair" as a newer adb prints them, from files the test
# writes in $ZELVO_ADB_STAND_IN, and hands every other command to the real
# adb. It notes each command line, whole, in "calls". As a newer adb does
# when the code is left off the command line, "pair" reads the pairing code
# on its standard input.
set -u
dir="${ZELVO_ADB_STAND_IN:?}"
echo "$*" >> "$dir/calls"
case "${1:-} ${2:-}" in
  "list-fds ")
    # The descriptors this child inherited (bash itself holds 255 for the script).
    ls /proc/$$/fd | sort -n | tr '\n' ' '
    ;;
  "mdns services")
    echo "List of discovered mdns services"
    cat "$dir/mdns" 2>/dev/null
    ;;
  pair\ *)
    printf 'Enter pairing code: '
    read -r code || code=""
    if [ -f "$dir/delay" ]; then sleep "$(cat "$dir/delay")"; fi
    if [ "$#" -eq 2 ] && [ "$code" = "$(cat "$dir/code" 2>/dev/null)" ]; then
      echo "Successfully paired to $2 [guid=$(cat "$dir/guid")]"
    else
      echo "Failed: Wrong password or connection was dropped."
    fi
    ;;
  *)
    exec "@ZELVO_SYSTEM_ADB@" "$@"
    ;;
esac
