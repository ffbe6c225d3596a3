#!/usr/bin/env bash
# Stand-in for the adb beside the program in the pairing tests. It answers
# "mdns services" and "pair" as a newer adb prints them, from files the test
# writes in $ZELVO_ADB_SUSTITUTO, and hands every other command to the real
# adb. It notes each command in "llamadas" without the pairing code.
set -u
dir="${ZELVO_ADB_SUSTITUTO:?}"
case "${1:-} ${2:-}" in
  "mdns services")
    echo "mdns services" >> "$dir/llamadas"
    echo "List of discovered mdns services"
    cat "$dir/mdns" 2>/dev/null
    ;;
  pair\ *)
    echo "pair $2" >> "$dir/llamadas"
    if [ -f "$dir/pausa" ]; then sleep "$(cat "$dir/pausa")"; fi
    if [ "${3:-}" = "$(cat "$dir/clave" 2>/dev/null)" ]; then
      echo "Successfully paired to $2 [guid=$(cat "$dir/guid")]"
    else
      echo "Failed: Wrong password or connection was dropped."
    fi
    ;;
  *)
    echo "$*" >> "$dir/llamadas"
    exec "@ZELVO_SYSTEM_ADB@" "$@"
    ;;
esac
