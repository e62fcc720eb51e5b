#!/usr/bin/env bash
# Prints the path of a ready Qt 6.4.2 + libjpeg-turbo SDK for x86_64 mingw-w64, making it first when
# it is not in the cache yet. Everything else it says goes to standard error.
#
# The SDK is Debian's own source packages qt6-base and libjpeg-turbo (through a deb-src line),
# built here with the configuration below: Qt's modules Core, Gui, Widgets, Network and Test,
# optimised for size and without the parts of Qt that the program never uses, so that the folder
# users download carries only what it runs (the zip is 7.5 MB where a Qt of every feature made
# it 12.5 MB). A part that the program comes to need fails its compile loudly ("Required feature
# ... not available"): take it out of qt_without then. On fifteen cores the build takes about two
# minutes, on two about ten; it is made once and kept in
#   ${LG_WINDOWS_SDK_CACHE:-${XDG_CACHE_HOME:-~/.cache}/lg-remote}/qt-6.4.2-mingw64-<configuration>
# under a name that changes with the configuration, so that a changed one is built anew.
#
# Where Debian's sources cannot be had (no network) or do not build, the prebuilt SDK of every
# feature in $LG_WINDOWS_SDK_DIST, else ../shared/windows-sdk beside the repository (or beside the
# repository it was cloned from), is unpacked instead after its checksum matches SHA256SUMS there:
# the program builds and runs the same against it, in a larger folder. LG_WINDOWS_SDK_PREBUILT=1
# takes that one at once.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
cache="${LG_WINDOWS_SDK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lg-remote}"
qt_version=6.4.2+dfsg-10
jpeg_version=1:2.1.5-2

say() { echo "windows-sdk: $*" >&2; }

# Qt's configuration, as cmake arguments. The platform's own parts (no D-Bus, OpenGL, Vulkan, SQL,
# print support or XML on this build; Qt's bundled copies of its third-party code, not the
# system's) and, for size, the optimisation.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_openssl=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_vulkan=OFF -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_xml=OFF
  -DFEATURE_optimize_size=ON
)
# The parts of Qt that neither the program nor its tests use. Kept on although unused, because
# other parts of Qt 6.4 include them regardless: mainwindow, toolbar, statusbar, menubar, inputdialog.
qt_without=(
  # Widgets that no window of the program has.
  graphicsview graphicseffect mdiarea dockwidget calendarwidget datetimeedit lcdnumber splashscreen dial
  fontcombobox fontdialog wizard undoview columnview datawidgetmapper commandlinkbutton toolbox
  keysequenceedit syntaxhighlighter textbrowser errormessage progressdialog filedialog fscompleter
  treewidget listwidget splitter scroller sizegrip statustip
  # Documents, pictures and desktop services it never reads, writes or offers.
  textodfwriter textmarkdownreader textmarkdownwriter pdf movie systemtrayicon whatsthis undocommand
  undostack undogroup imageformat_ppm imageformat_xbm picture tabletevent desktopservices filesystemmodel
  # The FreeType font engine (Windows draws text with DirectWrite and GDI), MIME types, calendars
  # and shared memory.
  freetype mimetype hijricalendar islamiccivilcalendar jalalicalendar sharedmemory systemsemaphore
  commandlineparser
  # Network protocols beyond the relay's TCP and the hand-over's named pipe.
  http networkdiskcache dnslookup socks5 topleveldomain udpsocket sspi gssapi
)
for feature in "${qt_without[@]}"; do
  qt_options+=("-DFEATURE_$feature=OFF")
done
patch_file="$repo/scripts/windows-sdk/no-wintab.patch"
configuration="$( { printf '%s\n' "$qt_version" "$jpeg_version" "${qt_options[@]}"; cat "$patch_file"; } | sha256sum | cut -c1-12)"
sdk="$cache/qt-6.4.2-mingw64-$configuration"

# A finished SDK carries this file; a half-unpacked or half-built one never does.
ready() { [ -f "$1/.lg-sdk-ready" ]; }

# The prebuilt SDK of every feature: cache, then tarball.
prebuilt() {
  local name=qt-6.4.2-mingw64
  local full="$cache/$name"
  if ready "$full"; then
    echo "$full"
    return 0
  fi
  local dists=()
  if [ -n "${LG_WINDOWS_SDK_DIST:-}" ]; then
    dists+=("$LG_WINDOWS_SDK_DIST")
  else
    dists+=("$repo/../shared/windows-sdk")
    local origin
    origin="$(git -C "$repo" config --get remote.origin.url 2>/dev/null || true)"
    origin="${origin#file://}"
    if [ -n "$origin" ] && [ -d "$origin" ]; then
      dists+=("$origin/../shared/windows-sdk")
    fi
  fi
  local dist=""
  for candidate in "${dists[@]}"; do
    if [ -f "$candidate/$name.tar.xz" ] && [ -f "$candidate/SHA256SUMS" ]; then
      dist="$candidate"
      break
    fi
  done
  [ -n "$dist" ] || { say "no prebuilt SDK in ${dists[*]}"; return 1; }
  say "checking $dist/$name.tar.xz"
  # Checked in place: the list names the file relative to its own folder.
  (cd "$dist" && grep " $name.tar.xz\$" SHA256SUMS | sha256sum --check --status -) \
    || { say "checksum mismatch for $dist/$name.tar.xz"; return 1; }
  say "unpacking into $full"
  tar -xJf "$dist/$name.tar.xz" -C "$work"
  [ -f "$work/$name/lib/cmake/Qt6/Qt6Config.cmake" ] || { say "the tarball holds no $name/ SDK"; return 1; }
  echo "unpacked from $(cd "$dist" && grep " $name.tar.xz\$" SHA256SUMS)" >"$work/$name/.lg-sdk-ready"
  rm -rf "$full"
  mv "$work/$name" "$full"
  echo "$full"
}

# Says why the SDK is not built here and ends with the prebuilt one.
fall_back() {
  say "$1: taking the prebuilt SDK of every feature instead"
  prebuilt
  exit
}

if ready "$sdk"; then
  echo "$sdk"
  exit 0
fi

"$repo/scripts/windows-deps.sh" build >&2
mkdir -p "$cache"
work="$(mktemp -d "$cache/.sdk.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if [ "${LG_WINDOWS_SDK_PREBUILT:-0}" = 1 ]; then
  prebuilt
  exit
fi

# Debian's sources: apt-get source needs a deb-src line; add one beside each Debian "deb" source
# that lacks it. The system's files are written as root, through sudo when this is not root
# (scripts/as-root.sh).
fetch_sources() {
  "$repo/scripts/windows-deps.sh" source >&2
  if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        | "$repo/scripts/as-root.sh" tee /etc/apt/sources.list.d/lg-remote-deb-src.sources >/dev/null
    else
      grep -h '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
        | "$repo/scripts/as-root.sh" tee /etc/apt/sources.list.d/lg-remote-deb-src.list >/dev/null
    fi
    "$repo/scripts/as-root.sh" apt-get update -qq >&2 || return 1
  fi
  mkdir -p "$work/src"
  # The versions the configuration was made for; the archive's current ones when those are gone.
  (cd "$work/src" && { apt-get source -qq "qt6-base=$qt_version" \
    || { say "qt6-base $qt_version not offered, taking the current one"; apt-get source -qq qt6-base; }; }) >&2 || return 1
  (cd "$work/src" && { apt-get source -qq "libjpeg-turbo=$jpeg_version" \
    || { say "libjpeg-turbo $jpeg_version not offered, taking the current one"; apt-get source -qq libjpeg-turbo; }; }) >&2 || return 1
}

say "building the SDK from Debian's sources into $sdk"
fetch_sources || fall_back "Debian's sources cannot be had"
qtsrc="$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
jpegsrc="$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)"
if [ -z "$qtsrc" ] || [ -z "$jpegsrc" ]; then fall_back "apt-get source gave no source folders"; fi

toolchain="$repo/cmake/mingw64.cmake" # without LG_WINDOWS_SDK it is exactly the one the SDK is built with
unset LG_WINDOWS_SDK
prefix="$work/sdk"
jobs="$(nproc)"

# Each step is checked by hand: the function runs as a condition, where errexit does not apply.
build_sdk() {
  (cd "$qtsrc" && patch -p1 <"$patch_file") >&2 || return 1
  cmake -S "$qtsrc" -B "$work/build-qt" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}" >&2 \
    || return 1
  ninja -j"$jobs" -C "$work/build-qt" >&2 || return 1
  cmake --install "$work/build-qt" >&2 || return 1

  cmake -S "$jpegsrc" -B "$work/build-jpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=OFF \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF >&2 || return 1
  ninja -j"$jobs" -C "$work/build-jpeg" >&2 || return 1
  cmake --install "$work/build-jpeg" >&2 || return 1
  # libjpeg-turbo's command-line tools and documentation are not part of the SDK.
  rm -rf "$prefix/share/doc" "$prefix/share/man"
  rm -f "$prefix"/bin/{cjpeg,djpeg,jpegtran,rdjpgcom,wrjpgcom,tjbench}.exe
}

# Sources of another release than the configuration was made for may not take the patch or the
# configuration: the program is still built, against the prebuilt SDK, and the reason stays above.
build_sdk || fall_back "the SDK could not be built from $(basename "$qtsrc") and $(basename "$jpegsrc")"

echo "built from $(basename "$qtsrc") and $(basename "$jpegsrc"), configuration $configuration" >"$prefix/.lg-sdk-ready"
rm -rf "$sdk"
mv "$prefix" "$sdk"
echo "$sdk"
