#!/bin/sh
# answers_test.sh JAVA CLASSPATH [JAVAC SOURCE]: the clock helper on a plain
# JVM, `java -cp CLASSPATH Reloj` (compiled from SOURCE into the folder
# CLASSPATH first when JAVAC is given): four requests, one of them empty, get
# four lines of decimal nanoseconds that never go down, and the helper ends
# when its input closes.
set -eu
java=$1 classpath=$2
if [ $# -ge 4 ]; then
  mkdir -p "$classpath"
  "$3" --release 8 -nowarn -d "$classpath" "$4"
fi
answers=$(printf 'x\n\ny\nz\n' | timeout 30 "$java" -cp "$classpath" Reloj) ||
  { echo "the helper failed or did not end with its input (status $?)" >&2; exit 1; }
echo "$answers"
[ "$(echo "$answers" | wc -l)" -eq 4 ] || { echo "expected 4 answers" >&2; exit 1; }
echo "$answers" | grep -qvE '^[0-9]{1,19}$' && { echo "not decimal nanoseconds" >&2; exit 1; }
[ "$(echo "$answers" | sort -n | tr '\n' ' ')" = "$(echo "$answers" | tr '\n' ' ')" ] ||
  { echo "the clock went back" >&2; exit 1; }
exit 0
