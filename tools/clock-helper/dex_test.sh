#!/bin/sh
# dex_test.sh DEX WORKDIR: the clock helper dex our writer made, checked by
# tools we did not write. Debian's dexdump reads and verifies it without a
# word on stderr and shows the class Reloj with its main method; enjarify
# turns it into a jar that a plain JVM runs as answers_test.sh expects.
set -eu
dex=$1 work=$2
here=$(dirname "$0")
for tool in dexdump enjarify java; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
rm -rf "$work" && mkdir -p "$work"

# Beside adb 34, dexdump runs on the private copy of its libraries that
# scripts/setup made.
dexdump_libs=/usr/local/lib/zelvo-mirror/dexdump
if [ -d "$dexdump_libs" ]; then
  dexdump() { LD_LIBRARY_PATH="$dexdump_libs" command dexdump "$@"; }
fi

dexdump -d "$dex" >"$work/dump.txt" 2>"$work/dump.err" ||
  { cat "$work/dump.err" >&2; echo "dexdump failed" >&2; exit 1; }
[ ! -s "$work/dump.err" ] || { cat "$work/dump.err" >&2; echo "dexdump complained" >&2; exit 1; }
for expected in "Class descriptor  : 'LReloj;'" "name          : 'main'" \
                "type          : '([Ljava/lang/String;)V'" "access        : 0x0009 (PUBLIC STATIC)"; do
  grep -F "$expected" "$work/dump.txt" || { echo "dexdump does not show: $expected" >&2; exit 1; }
done

# Debian's enjarify runs the first python3 on PATH with Debian's module; an
# interpreter of its own earlier on PATH (pyenv) lacks it.
[ -n "${PYTHON:-}" ] || [ ! -x /usr/bin/python3 ] || export PYTHON=/usr/bin/python3
enjarify --force --output "$work/reloj.jar" "$dex" >"$work/enjarify.txt" 2>&1 ||
  { cat "$work/enjarify.txt" >&2; echo "enjarify failed" >&2; exit 1; }
grep -q "1 classes translated successfully, 0 classes had errors" "$work/enjarify.txt" ||
  { cat "$work/enjarify.txt" >&2; echo "enjarify did not translate Reloj cleanly" >&2; exit 1; }

sh "$here/answers_test.sh" "$(command -v java)" "$work/reloj.jar"
