#!/bin/sh
# Fails when any program or DLL of the build carries the NO_SEH characteristic: the loader would
# then refuse the media layer's own exception handler and a crash in a codec would end the process.
dir=$1
n=0
for f in "$dir"/*.dll "$dir"/*.exe; do
  [ -f "$f" ] || continue
  n=$((n + 1))
  if i686-w64-mingw32-objdump -p "$f" | grep -q 'NO_SEH'; then
    echo "NO_SEH in $f"
    exit 1
  fi
done
if [ "$n" -eq 0 ]; then
  echo "no images found in $dir"
  exit 1
fi
echo "$n images checked, none with NO_SEH"
