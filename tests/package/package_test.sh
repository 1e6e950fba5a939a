#!/usr/bin/env bash
# Builds the Debian package in a build folder of its own and checks it without installing it: its
# name, its files and their modes, a Depends that dpkg-shlibdeps would write, the extracted binary
# playing a whole game headless, and lintian finding no errors.
# Usage: package_test.sh SOURCE_DIR WORK_DIR VERSION   (exit 77: skipped, a tool is missing)
set -uo pipefail
source_dir=$1
work=$2
version=$3

missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags file lintian; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "SKIPPED: no ${missing[*]} here (tools/install-deps test installs what is missing)"
  exit 77
fi

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work/out" "$work/root" "$work/run" "$work/shlibdeps"
mkdir -p "$work/out" "$work/root" "$work/run" "$work/shlibdeps/debian"
# Two jobs: the rest of the suite runs beside this build.
if ! JOBS=${JOBS:-2} "$source_dir/tools/build-package" "$work/build" "$work/out" \
  >"$work/build.log" 2>&1; then
  tail -n 40 "$work/build.log" >&2
  echo "FAILED: tools/build-package (its whole output: $work/build.log)" >&2
  exit 1
fi
deb=$work/out/skyward-guard_${version}_$(dpkg --print-architecture).deb
if [[ ! -f $deb ]]; then
  echo "FAILED: no $(basename "$deb"); the output folder holds: $(ls "$work/out")" >&2
  exit 1
fi

# Every file in its place, with its mode.
listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c cannot list $deb"
while read -r mode path; do
  if ! grep -qE "^$mode root/root +[0-9]+ [-0-9]+ [:0-9]+ \./$path\$" <<<"$listing"; then
    fail "the package has no $path with mode $mode owned by root"
  fi
done <<'EOF'
-rwxr-xr-x usr/games/skyward-guard
-rw-r--r-- usr/share/applications/skyward-guard.desktop
-rw-r--r-- usr/share/icons/hicolor/scalable/apps/skyward-guard.svg
-rw-r--r-- usr/share/icons/hicolor/48x48/apps/skyward-guard.png
-rw-r--r-- usr/share/icons/hicolor/128x128/apps/skyward-guard.png
-rw-r--r-- usr/share/man/man6/skyward-guard.6.gz
-rw-r--r-- usr/share/doc/skyward-guard/copyright
-rw-r--r-- usr/share/doc/skyward-guard/changelog.gz
EOF
outside=$(grep -vE ' \./(usr/.*)?$' <<<"$listing"; grep -E ' \./usr/local/' <<<"$listing")
if [[ -n $outside ]]; then
  fail "the package holds files outside /usr or in /usr/local: $outside"
fi

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x cannot unpack $deb"
binary=$work/root/usr/games/skyward-guard

# The documents open and say the version packed.
zcat "$work/root/usr/share/man/man6/skyward-guard.6.gz" 2>/dev/null |
  grep -q '^\.TH SKYWARD-GUARD 6 ' || fail "the manual page does not decompress to a section 6 page"
# The page is dated by the changelog's last entry, and the licence is the one in LICENSE.
trailer_date=$(grep -m1 '^ -- ' "$source_dir/install/changelog" |
  sed -E 's/.*>  [A-Z][a-z]{2}, //; s/ [0-9:]{8} .*//')
page_date=$(zcat "$work/root/usr/share/man/man6/skyward-guard.6.gz" 2>/dev/null |
  sed -nE 's/^\.TH SKYWARD-GUARD 6 "([^"]*)".*/\1/p')
[[ -n $trailer_date && $(date -u -d "$trailer_date" +%F 2>/dev/null) == "$page_date" ]] ||
  fail "the manual page is dated '$page_date', the changelog's last entry '$trailer_date'"
grep -qs '^License: Expat$' "$work/root/usr/share/doc/skyward-guard/copyright" ||
  fail "the copyright file does not give the MIT (Expat) licence"
changelog_head=$(zcat "$work/root/usr/share/doc/skyward-guard/changelog.gz" 2>/dev/null | head -n 1)
[[ $changelog_head == "skyward-guard ($version) "* ]] ||
  fail "the changelog's last entry '$changelog_head' is not version $version (install/changelog)"
grep -qs '^Exec=skyward-guard$' "$work/root/usr/share/applications/skyward-guard.desktop" ||
  fail "the desktop entry does not start skyward-guard"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2- libpng; do
  grep -q "$library" <<<"$depends" || fail "Depends names no $library package: '$depends'"
done

if [[ -x $binary ]]; then
  # Depends as dpkg-shlibdeps works it out from the binary itself, not a list written by hand.
  printf 'Source: skyward-guard\n\nPackage: skyward-guard\nArchitecture: any\n' \
    >"$work/shlibdeps/debian/control"
  if expected=$(cd "$work/shlibdeps" && dpkg-shlibdeps -O -e "$binary" 2>"$work/shlibdeps.log")
  then
    expected=${expected#shlibs:Depends=}
    sorted() { tr ',' '\n' | sed 's/^ *//; s/ *$//' | sort; }
    if [[ "$(sorted <<<"$depends")" != "$(sorted <<<"$expected")" ]]; then
      fail "Depends is '$depends' but the binary's libraries need '$expected'"
    fi
  else
    fail "dpkg-shlibdeps on the extracted binary: $(cat "$work/shlibdeps.log")"
  fi

  # The packed binary plays a whole game headless: intro, setup screens, a lost battle, "N".
  version_line=$("$binary" --version 2>&1)
  [[ $version_line == "skyward-guard $version" ]] || fail "--version says '$version_line'"
  (cd "$work/run" && "$binary" --headless --script "$source_dir/tests/scripts/lose.script") \
    >"$work/run.log" 2>&1
  status=$?
  [[ $status -eq 0 ]] ||
    fail "the packed binary's headless game exited $status: $(cat "$work/run.log")"
  grep -qs 'DEMOTED' "$work/run/defeat.txt" ||
    fail "the headless game's defeat screen was not written or lacks DEMOTED"
  [[ $(head -c 4 "$work/run/intro.png" 2>/dev/null | tail -c 3) == PNG ]] ||
    fail "the headless game wrote no PNG screenshot"
else
  fail "no executable usr/games/skyward-guard in the package to check and run"
fi

# lintian: errors fail; warnings and notes are shown for whoever reads the log.
lintian_out=$(lintian --fail-on error --display-level '>=info' "$deb" 2>&1)
lintian_status=$?
echo "lintian says:"
echo "${lintian_out:-(nothing)}"
if [[ $lintian_status -ne 0 ]] || grep -q '^E: ' <<<"$lintian_out"; then
  fail "lintian reports errors (or could not run: status $lintian_status)"
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed for $deb" >&2
  exit 1
fi
echo "$deb: files, Depends, headless game and lintian all good"
