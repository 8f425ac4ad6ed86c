#!/usr/bin/env bash
# Under Xvfb there is no window manager, and Wine waits two seconds for one to withdraw every
# visible top-level window that goes away. The window tests' own programs keep their windows
# to Wine instead ("Managed"="N" for these programs only), so that wait never comes; nothing the
# tests check depends on a window manager.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
for exe in util_gui_tests.exe copydata_owner.exe; do
  "$here/../harness/wine-run" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\X11 Driver" \
    /v Managed /d N /f
done
