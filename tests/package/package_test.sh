#!/usr/bin/env bash
# The Debian package, built from the build folder and tried as a user gets it.
#   package_test.sh build BUILD_DIR OUT_DIR       make the .deb (cpack) into OUT_DIR
#   package_test.sh contents OUT_DIR              lintian, the desktop files, the manual pages
#                                                 and completions, and the programs run from
#                                                 the unpacked package's own paths
#   package_test.sh clean-root OUT_DIR CACHE_DIR  installed with apt into a fresh Debian root
#                                                 (debootstrap, kept in CACHE_DIR), started
#                                                 there by a user as the desktop menu does
# Exit 77: the machine cannot run this part (the reason is printed).
set -euo pipefail

step=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
deb_in() { ls "$1"/lumaro_*.deb 2>/dev/null | head -n1; }
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }

case $step in
build)
  build=$2 out=$3
  rm -rf "$out" && mkdir -p "$out"
  (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack"; }
  deb=$(deb_in "$out")
  [ -n "$deb" ] || fail "no package in $out"
  echo "built $deb"
  dpkg-deb -I "$deb" control
  ;;

contents)
  out=$2
  deb=$(deb_in "$out")
  [ -n "$deb" ] || fail "no package in $out"
  work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
  root=$work/root
  dpkg-deb -x "$deb" "$root"

  # Debian's checks: no error from lintian, the desktop entry and the
  # AppStream metadata valid, manual pages that render without a warning.
  if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports errors"
  else
    echo "lintian is missing: not checked"
  fi
  desktop=$(ls "$root"/usr/share/applications/*.desktop)
  desktop-file-validate "$desktop" || fail "desktop entry"
  appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "AppStream metadata"
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  done
  grep -q 'TAG+="uaccess"' "$root"/usr/lib/udev/rules.d/*lumaro*.rules || fail "udev rule"
  for size in 16 24 32 48 64 128 256; do
    is_png "$root/usr/share/icons/hicolor/${size}x${size}/apps/$(basename "$desktop" .desktop).png" || fail "icon $size"
  done

  # The completion knows the commands and the outputs of test-output.
  completion=$(bash -c 'source "$1"
    COMP_WORDS=(lumaro-cli test-output ""); COMP_CWORD=2; _lumaro_cli; echo "${COMPREPLY[*]}"
    COMP_WORDS=(lumaro-cli --simulate ev); COMP_CWORD=2; _lumaro_cli; echo "${COMPREPLY[*]}"' _ \
    "$root/usr/share/bash-completion/completions/lumaro-cli")
  [ "$completion" = $'beep rled lled vibrator\nevent-log' ] || fail "bash completion gave: $completion"
  if command -v zsh >/dev/null; then
    zsh -n "$root/usr/share/zsh/vendor-completions/_lumaro-cli" || fail "zsh completion"
  fi

  # The programs from the package's paths, started in a folder without
  # languages, as from the desktop menu: the window works in the user's data
  # folder, prepared from the package's language files.
  home=$work/home && mkdir -p "$home"
  export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config TMPDIR=$work
  export QT_QPA_PLATFORM=offscreen
  cd "$home"
  "$root/usr/bin/lumaro-cli" --simulate read >"$work/read.txt" || fail "lumaro-cli --simulate read"
  grep -q 'SerialNumber' "$work/read.txt" || fail "lumaro-cli read printed no serial number"
  exec_line=$(sed -n 's/^Exec=//p' "$desktop")
  "$root/usr/bin/$exec_line" --simulate --screenshot "$work/window.png" || fail "lumaro --simulate --screenshot"
  is_png "$work/window.png" || fail "no picture of the window"
  [ -f "$XDG_DATA_HOME/lumaro/Language/German.INI" ] || fail "the user's folder holds no language files"
  [ -f "$XDG_DATA_HOME/lumaro/LUMARO.INI" ] || fail "the window kept no LUMARO.INI in the user's folder"
  [ ! -e "$home/LUMARO.INI" ] || fail "LUMARO.INI was written into the start folder"
  echo "package contents: ok"
  ;;

clean-root)
  out=$2 cache=$3
  deb=$(deb_in "$out")
  [ -n "$deb" ] || fail "no package in $out"
  [ "$(id -u)" -eq 0 ] || skip "a fresh Debian root needs root (debootstrap, chroot)"
  command -v debootstrap >/dev/null || skip "debootstrap is missing (Debian package debootstrap)"
  command -v unshare >/dev/null || skip "unshare is missing"
  # The mirror this machine's apt uses.
  mirror=$(sed -n -e 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' -e 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' \
    /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | grep -v security | head -n1 || true)
  [ -n "$mirror" ] || skip "no Debian mirror in this machine's apt sources"
  host=$(echo "$mirror" | sed -E 's#^[a-z]+://([^/:]+).*#\1#')
  timeout 10 bash -c "exec 3<>/dev/tcp/$host/80" 2>/dev/null || skip "the Debian mirror $host cannot be reached"

  mkdir -p "$cache"
  base=$cache/bookworm-minbase.tar
  if [ ! -f "$base" ]; then
    echo "making a fresh Debian 12 root (once; kept in $base)"
    rm -rf "$cache/bootstrap"
    debootstrap --variant=minbase bookworm "$cache/bootstrap" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
      { tail -20 "$cache/debootstrap.log"; fail "debootstrap"; }
    tar -C "$cache/bootstrap" -cf "$base.part" . && mv "$base.part" "$base"
    rm -rf "$cache/bootstrap"
  fi
  root=$(mktemp -d "$cache/root.XXXXXX")
  trap 'rm -rf "$root"' EXIT
  tar -C "$root" -xf "$base"
  cp "$deb" "$root/tmp/lumaro.deb"
  in_root() { unshare --mount --pid --fork --mount-proc="$root/proc" chroot "$root" "$@"; }

  # The package with what apt resolves from its dependencies, no more; then
  # what a technician's desktop has for manual pages and completion.
  in_root sh -c 'export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq &&
    apt-get install -y -qq --no-install-recommends /tmp/lumaro.deb >/tmp/apt.log 2>&1 &&
    apt-get install -y -qq --no-install-recommends man-db bash-completion >>/tmp/apt.log 2>&1' ||
    { tail -30 "$root/tmp/apt.log"; fail "apt-get install of the package"; }
  [ -f "$root/usr/lib/udev/rules.d/70-lumaro-cradle.rules" ] || fail "the udev rule is not in place"
  in_root sh -c 'man -w lumaro-cli && MANWIDTH=80 man lumaro-cli | grep -q "^COMMANDS"' >/dev/null || fail "man lumaro-cli"
  # The loader says 124 when it has found and loaded a completion.
  in_root bash -c 'source /usr/share/bash-completion/bash_completion; _completion_loader lumaro-cli
    complete -p lumaro-cli' | grep -q _lumaro_cli || fail "bash completion of lumaro-cli"

  # A user starts the tool from the desktop menu: in the home folder, with
  # the entry's command line, on the simulated detector.
  in_root useradd --create-home tech
  exec_line=$(sed -n 's/^Exec=//p' "$root"/usr/share/applications/*.desktop)
  in_root su - tech -c "env QT_QPA_PLATFORM=offscreen sh -c 'cd && lumaro-cli --simulate read >read.txt &&
    $exec_line --simulate --screenshot window.png'" || fail "the programs in the fresh root"
  grep -q SerialNumber "$root/home/tech/read.txt" || fail "lumaro-cli read printed no serial number"
  is_png "$root/home/tech/window.png" || fail "no picture of the window"
  [ -f "$root/home/tech/.local/share/lumaro/Language/German.INI" ] || fail "the user's folder holds no language files"
  [ -f "$root/home/tech/.local/share/lumaro/LUMARO.INI" ] || fail "the window kept no LUMARO.INI"
  echo "clean root: ok"
  ;;
*)
  fail "unknown step $step"
  ;;
esac
