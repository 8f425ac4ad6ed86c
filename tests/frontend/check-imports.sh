#!/usr/bin/env bash
# check-imports.sh EXE DEF: the front end needs no DLL besides the system's and qelutil.dll, and
# what it takes from qelutil.dll it takes by the plain names that the .def file exports.
set -eu
exe=$1 def=$2
dump=$(i686-w64-mingw32-objdump -p "$exe")
bad=0
for dll in $(sed -n 's/^\s*DLL Name: //p' <<<"$dump"); do
  case "${dll,,}" in
    kernel32.dll|user32.dll|gdi32.dll|comdlg32.dll|shell32.dll|ole32.dll|msvcrt.dll|winmm.dll|advapi32.dll|qelutil.dll) ;;
    *) echo "unexpected DLL: $dll"; bad=1 ;;
  esac
done
names=$(sed -n '/DLL Name: qelutil.dll/,/^$/p' <<<"$dump" | awk 'NR > 2 && NF >= 3 {print $3}')
[ -n "$names" ] || { echo "nothing imported from qelutil.dll"; bad=1; }
for n in $names; do
  grep -qE "^\s*$n@[0-9]+\s*$" "$def" || { echo "not a qelutil export: $n"; bad=1; }
done
echo "imports from qelutil.dll: $(echo $names)"
exit $bad
