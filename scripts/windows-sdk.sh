#!/usr/bin/env bash
# Prints the path of a ready Qt 6.4.2 + libjpeg-turbo SDK for x86_64 mingw-w64, making it first when
# it is not in the cache yet. Everything else it says goes to standard error.
#
# Where the SDK comes from, in order:
#   1. the cache: ${LG_WINDOWS_SDK_CACHE:-${XDG_CACHE_HOME:-~/.cache}/lg-remote}/qt-6.4.2-mingw64
#   2. the prebuilt tarball in $LG_WINDOWS_SDK_DIST, else in ../shared/windows-sdk beside the
#      repository, else beside the repository it was cloned from (a clone made elsewhere, in /tmp
#      say, of a checkout that has one), unpacked after its checksum matches SHA256SUMS there
#   3. Debian's source packages qt6-base and libjpeg-turbo, built here (about ninety minutes on two
#      cores) with the configuration that made the tarball, so both ways give the same SDK.
# LG_WINDOWS_SDK_FROM_SOURCE=1 skips step 2.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
name=qt-6.4.2-mingw64
cache="${LG_WINDOWS_SDK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lg-remote}"
sdk="$cache/$name"
# Where the prebuilt tarball may be, in order; the first folder that has it is taken.
dists=()
if [ -n "${LG_WINDOWS_SDK_DIST:-}" ]; then
  dists+=("$LG_WINDOWS_SDK_DIST")
else
  dists+=("$repo/../shared/windows-sdk")
  origin="$(git -C "$repo" config --get remote.origin.url 2>/dev/null || true)"
  origin="${origin#file://}"
  if [ -n "$origin" ] && [ -d "$origin" ]; then
    dists+=("$origin/../shared/windows-sdk")
  fi
fi
dist="${dists[0]}"
for candidate in "${dists[@]}"; do
  if [ -f "$candidate/$name.tar.xz" ]; then
    dist="$candidate"
    break
  fi
done
qt_version=6.4.2+dfsg-10
jpeg_version=1:2.1.5-2

say() { echo "windows-sdk: $*" >&2; }

# A finished SDK carries this file; a half-unpacked or half-built one never does.
ready_mark="$sdk/.lg-sdk-ready"
if [ -f "$ready_mark" ]; then
  echo "$sdk"
  exit 0
fi

"$repo/scripts/windows-deps.sh" build >&2

mkdir -p "$cache"
work="$(mktemp -d "$cache/.$name.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if [ "${LG_WINDOWS_SDK_FROM_SOURCE:-0}" != 1 ] && [ -f "$dist/$name.tar.xz" ] && [ -f "$dist/SHA256SUMS" ]; then
  say "checking $dist/$name.tar.xz"
  # Checked in place: the list names the file relative to its own folder.
  (cd "$dist" && grep " $name.tar.xz\$" SHA256SUMS | sha256sum --check --status -) \
    || { say "checksum mismatch for $dist/$name.tar.xz"; exit 1; }
  say "unpacking into $sdk"
  tar -xJf "$dist/$name.tar.xz" -C "$work"
  [ -f "$work/$name/lib/cmake/Qt6/Qt6Config.cmake" ] || { say "the tarball holds no $name/ SDK"; exit 1; }
  echo "unpacked from $(cd "$dist" && grep " $name.tar.xz\$" SHA256SUMS)" >"$work/$name/.lg-sdk-ready"
  rm -rf "$sdk"
  mv "$work/$name" "$sdk"
  echo "$sdk"
  exit 0
fi

say "no prebuilt SDK in ${dists[*]}: building it from Debian's sources (one to two hours)"
"$repo/scripts/windows-deps.sh" source >&2

# apt-get source needs a deb-src line; add one beside each Debian "deb" source that lacks it. The
# system's files are written as root, through sudo when this is not root (scripts/as-root.sh).
if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | "$repo/scripts/as-root.sh" tee /etc/apt/sources.list.d/lg-remote-deb-src.sources >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
      | "$repo/scripts/as-root.sh" tee /etc/apt/sources.list.d/lg-remote-deb-src.list >/dev/null
  fi
  "$repo/scripts/as-root.sh" apt-get update -qq >&2
fi

src="$work/src"
mkdir -p "$src"
cd "$src"
# The versions the prebuilt SDK was made from; the archive's current ones when those are gone.
apt-get source -qq "qt6-base=$qt_version" >&2 || { say "qt6-base $qt_version not offered, taking the current one"; apt-get source -qq qt6-base >&2; }
apt-get source -qq "libjpeg-turbo=$jpeg_version" >&2 || { say "libjpeg-turbo $jpeg_version not offered, taking the current one"; apt-get source -qq libjpeg-turbo >&2; }
qtsrc="$(find "$src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)"
jpegsrc="$(find "$src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)"
[ -n "$qtsrc" ] && [ -n "$jpegsrc" ] || { say "apt-get source gave no source folders"; exit 1; }

toolchain="$repo/cmake/mingw64.cmake"   # without LG_WINDOWS_SDK it is exactly the SDK's own
unset LG_WINDOWS_SDK
prefix="$work/$name"

(cd "$qtsrc" && patch -p1 <"$repo/scripts/windows-sdk/no-wintab.patch") >&2
cmake -S "$qtsrc" -B "$work/build-qt" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_openssl=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_vulkan=OFF -DFEATURE_testlib=ON -DFEATURE_widgets=ON \
  -DFEATURE_xml=OFF >&2
ninja -j2 -C "$work/build-qt" >&2
cmake --install "$work/build-qt" >&2

cmake -S "$jpegsrc" -B "$work/build-jpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DWITH_SIMD=OFF \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF >&2
ninja -j2 -C "$work/build-jpeg" >&2
cmake --install "$work/build-jpeg" >&2
# As in the tarball: libjpeg-turbo's command-line tools and documentation are not part of the SDK.
rm -rf "$prefix/share/doc" "$prefix/share/man"
rm -f "$prefix"/bin/{cjpeg,djpeg,jpegtran,rdjpgcom,wrjpgcom,tjbench}.exe

echo "built from $(basename "$qtsrc") and $(basename "$jpegsrc")" >"$prefix/.lg-sdk-ready"
rm -rf "$sdk"
mv "$prefix" "$sdk"
echo "$sdk"
