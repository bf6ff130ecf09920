#!/usr/bin/env bash
# Compiles every source that needs no widgets (the layers device, link, sim,
# history, report and cli, the language loader) and with them the Windows platform
# files for Windows, with Debian's MinGW-w64 cross compiler against the Qt
# headers: syntax and warnings only, nothing is linked. Any warning fails, so a
# break that only Windows would see fails here.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
qt=${QT_INCLUDE_DIR:-/usr/include/x86_64-linux-gnu/qt6}
jobs=${JOBS:-4}
if ! command -v "$cxx" >/dev/null; then
  echo "check-windows: $cxx is missing (Debian package g++-mingw-w64-x86-64-posix)" >&2
  exit 1
fi

# The project's own definitions, as CMake gives them.
version=$(sed -n 's/^project(lumaro VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
# Qt's headers are the system's: their own notes (dllimport on MinGW) are not ours.
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wno-address-of-packed-member -Werror
  -DLUMARO_VERSION="\"$version\"" -DLUMARO_TOOL_VERSION="\"$version\"" -DUNICODE -D_UNICODE -DWIN32 -DMINGW_HAS_SECURE_API=1
  -DQT_CORE_LIB -DQT_SERIALPORT_LIB -DQT_SQL_LIB -DQT_GUI_LIB -DQT_SVG_LIB
  -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtSerialPort" -isystem "$qt/QtSql"
  -isystem "$qt/QtGui" -isystem "$qt/QtSvg")
sources=()
for layer in device link sim history report cli; do
  [ -d "$top/$layer" ] || continue
  flags+=(-I "$top/$layer")
  sources+=("$top/$layer"/*.cpp)
done
# The language loader beside the main window is QtCore only.
if [ -f "$top/ui/main/Languages.cpp" ]; then
  flags+=(-I "$top/ui/main")
  sources+=("$top/ui/main/Languages.cpp")
fi

echo "check-windows: ${#sources[@]} sources with $cxx"
failed=0
# Every source is tried; each one that fails is named.
printf '%s\0' "${sources[@]}" |
  xargs -0 -P "$jobs" -n 1 sh -c 'for f; do :; done; "$0" "$@" || { echo "check-windows: $f fails" >&2; exit 1; }' \
    "$cxx" "${flags[@]}" ||
  failed=1
if [ "$failed" -ne 0 ]; then
  echo "check-windows: FAILED" >&2
  exit 1
fi
echo "check-windows: all sources compile for Windows without a warning"
