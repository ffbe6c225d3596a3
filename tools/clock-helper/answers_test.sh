#!/bin/sh
# answers_test.sh JAVAC JAVA SOURCE OUTDIR: three requests get three lines of
# rising decimal nanoseconds, and the helper ends when its input closes.
set -eu
javac=$1 java=$2 source=$3 out=$4
mkdir -p "$out"
"$javac" --release 8 -nowarn -d "$out" "$source"
answers=$(printf 'x\n\ny\n' | timeout 30 "$java" -cp "$out" Reloj)
echo "$answers"
[ "$(echo "$answers" | wc -l)" -eq 3 ] || { echo "expected 3 answers" >&2; exit 1; }
echo "$answers" | grep -qvE '^[0-9]{1,18}$' && { echo "not decimal nanoseconds" >&2; exit 1; }
[ "$(echo "$answers" | sort -n | tr '\n' ' ')" = "$(echo "$answers" | tr '\n' ' ')" ] ||
  { echo "the clock went back" >&2; exit 1; }
