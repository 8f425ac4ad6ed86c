#!/usr/bin/env bash
# check-exports.sh DLL DEF: every function the .def file lists is exported by its plain name, and
# no decorated name leaks into the export table.
set -eu
dll=$1 def=$2
exports=$(i686-w64-mingw32-objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^\s*\[ *[0-9]*\] //p')
missing=0
for entry in $(sed -e 's/;.*//' "$def" | grep -v -E '^\s*(LIBRARY|EXPORTS)' | awk '{print $1}'); do
  plain=${entry%@*}
  if ! grep -qx "$plain" <<<"$exports"; then
    echo "missing export: $plain"
    missing=1
  fi
done
if grep -q '@' <<<"$exports"; then
  echo "decorated names exported:"; grep '@' <<<"$exports"
  missing=1
fi
echo "$(wc -l <<<"$exports") exports of $(basename "$dll")"
exit $missing
