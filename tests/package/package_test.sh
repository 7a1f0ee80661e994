#!/usr/bin/env bash
# package_test.sh BUILD VERSION: makes the Debian package of the build in
# BUILD with `cmake --build BUILD --target package` and checks it as a
# Debian user meets it: its control fields, the files it installs and their
# modes, lintian's verdict, and the binary it installs playing the example
# it installs. VERSION is the package version, <upstream>-<revision>.
# Exits 77, which CTest counts as skipped, when a Debian tool it needs is
# missing.
set -euo pipefail
build=$1
version=$2

missing=()
for need in lintian:lintian dpkg-shlibdeps:dpkg-dev file:file; do
  command -v "${need%%:*}" >/dev/null || missing+=("${need#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: no ${missing[*]} here; apt-get install ${missing[*]}"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

arch=$(dpkg --print-architecture)
deb=$build/snrl_${version}_${arch}.deb
rm -f "$deb"
if ! log=$(cmake --build "$build" --target package 2>&1); then
  echo "$log"
  fail "cmake --build $build --target package failed"
  exit 1
fi
[ -f "$deb" ] || { echo "$log"; fail "no $deb"; exit 1; }
echo "made $deb"

# ---- Control fields --------------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  local got
  got=$(field "$1")
  [ "$got" = "$2" ] || fail "$1 is '$got', not '$2'"
}
# The package names in a relation field, without versions or alternatives.
names_in() { field "$1" | tr ',|' '\n\n' | sed -E 's/^ *//; s/[ (].*//' | grep -v '^$' || true; }
expect_name() { names_in "$1" | grep -qx "$2" || fail "$1 ($(field "$1")) has no $2"; }

expect_field Package snrl
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section sound
expect_field Priority optional
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
# libc6 comes from dpkg-shlibdeps; libsndfile and SDL, which the binary
# opens at run time, only from the build's own lists.
expect_name Depends libc6
expect_name Recommends libsdl2-2.0-0
expect_name Recommends libsndfile1
names_in Depends | grep -qx 'libsdl2-2.0-0' && fail "SDL is a Depends; a file output needs no SDL"
names_in Depends | grep -qx 'libsndfile1' && fail "libsndfile is a Depends; only FLAC needs it"
description=$(field Description)
[ -n "$(sed -n 1p <<<"$description")" ] || fail "the Description has no short line"
[ -n "$(sed -n '2,$p' <<<"$description")" ] || fail "the Description has no long part"

# ---- Files -----------------------------------------------------------------

# Every regular file with its mode and owner: nothing missing, nothing
# leaking in from the tests, benchmarks or fuzz targets.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 ~ /^-/ { print $1, $2, $6 }' <<<"$listing" | sort)
expected=$(sort <<'EOF'
-rwxr-xr-x root/root ./usr/bin/snrl
-rw-r--r-- root/root ./usr/share/doc/snrl/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/snrl/copyright
-rw-r--r-- root/root ./usr/share/doc/snrl/examples/MELODY.DAT
-rw-r--r-- root/root ./usr/share/doc/snrl/examples/MELODY.WAV
-rw-r--r-- root/root ./usr/share/man/man1/snrl.1.gz
-rw-r--r-- root/root ./usr/share/lintian/overrides/snrl
EOF
)
difference=$(diff <(echo "$expected") <(echo "$files")) ||
  fail "the package's files differ from the list here (< wanted, > in the package):
$difference"
others=$(awk '$1 !~ /^-/ && !($1 == "drwxr-xr-x" && $2 == "root/root")' <<<"$listing")
[ -z "$others" ] || fail "entries that are not plain root-owned files or folders with mode 755:
$others"

# ---- lintian ---------------------------------------------------------------

# Every tag it gives is shown; an error or a warning fails the test.
echo "lintian:"
if ! lintian --fail-on error,warning --display-info "$deb"; then
  fail "lintian reports errors or warnings"
fi

# ---- What it installs ------------------------------------------------------

root=$(mktemp -d "${TMPDIR:-/tmp}/snrl-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

page=$root/usr/share/man/man1/snrl.1.gz
th=$(zcat "$page" | sed -n 1p)
grep -Eq "^\.TH SNRL 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"snrl ${version%-*}\"" <<<"$th" ||
  fail "the page's title line '$th' does not give a date and snrl ${version%-*}"
# Each of the package's paths the page names is in the package.
for path in $(zcat "$page" | grep -oE '/usr/(bin/snrl|share/doc/snrl)[A-Za-z0-9/._-]*' | sort -u); do
  [ -e "$root$path" ] || fail "the page names $path, which the package does not install"
done
top=$(zcat "$root/usr/share/doc/snrl/changelog.Debian.gz" | sed -n 1p)
[[ $top == "snrl ($version) "* ]] || fail "changelog.Debian's latest entry '$top' is not snrl ($version)"

# The installed binary plays the installed examples, as the page tells, in
# a clean environment: with no sound, and into a WAV file through
# libsndfile.
examples=$root/usr/share/doc/snrl/examples
play() {
  local wave=$1 audio=$2 file=$3 status=0 out want
  want="Loading wave ... OK($(stat -c %s "$examples/$file")bytes).
Playing wave ... END."
  out=$(cd "$examples" && env -i SNRL_AUDIO="$audio" "$root/usr/bin/snrl" "$wave" 2>"$root/stderr") || status=$?
  [ "$status" -eq 0 ] || fail "SNRL_AUDIO=$audio snrl $wave exits with status $status"
  [ "$out" = "$want" ] || fail "SNRL_AUDIO=$audio snrl $wave prints
$out
and should print
$want"
  [ ! -s "$root/stderr" ] || fail "SNRL_AUDIO=$audio snrl $wave writes on standard error: $(cat "$root/stderr")"
}
play MELODY none MELODY.DAT
play MELODY.WAV none MELODY.WAV
play MELODY "$root/melody.wav" MELODY.DAT
[ "$(head -c 4 "$root/melody.wav" 2>/dev/null)" = RIFF ] || fail "no WAV file at $root/melody.wav"

if [ "$failures" -gt 0 ]; then
  echo "checks failed: $failures"
  exit 1
fi
echo "the package checks out"
