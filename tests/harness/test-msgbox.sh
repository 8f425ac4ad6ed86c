#!/usr/bin/env bash
# The message-box helper reads and answers a real message box: qelutil's out-of-memory box.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
bin=$1
"$here/wine-run" "$bin/msgbox.exe" "Memory Error" OK 20000 > "$2" &
helper=$!
out=$("$here/wine-run" "$bin/oom_box.exe" | tr -d '\r')
wait "$helper"
text=$(tr -d '\r' < "$2")
echo "box text: $text; program: $out"
[ "$text" = "Error: ran out of memory!" ]
[ "$out" = "qelmalloc gave none" ]
