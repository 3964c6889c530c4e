#!/usr/bin/env bash
# Installs every Debian package the two builds and the tests need, and builds libpng and the QR code
# generator for mingw-w64 once into build/deps. Safe to run again: a second run only checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 xvfb x11-utils xauth imagemagick fonts-liberation
  libpng-dev zlib1g-dev libgtest-dev googletest libssl-dev libqrcodegencpp-dev zbar-tools
  python3-pil dpkg-dev chromium
  python3 nsis
  # The browser test's other engines: WebKitGTK, driven from Debian's Python, and Firefox ESR.
  gir1.2-webkit2-4.1 python3-gi python3-gi-cairo firefox-esr
  iproute2
)
# Node.js drives the browser test; the machine may bring its own, else Debian's.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# On a fresh machine another apt-get often still runs (unattended upgrades): wait up to ten minutes
# for the package manager's locks instead of failing at once. apt-get waits for dpkg's lock itself
# when told to; for the package lists' lock, which it does not wait for, an update is tried again.
lock_wait=600
apt_get() { sudo_ apt-get -o DPkg::Lock::Timeout=$lock_wait "$@"; }
update_package_lists() {
  local deadline=$((SECONDS + lock_wait)) said="" output
  until output=$(apt_get update -qq 2>&1); do
    if [[ $output != *"Could not get lock"* ]] || [ $SECONDS -ge $deadline ]; then
      echo "$output" >&2
      return 1
    fi
    [ -n "$said" ] || echo "setup: another apt-get holds the package lists; waiting for it"
    said=1
    sleep 2
  done
  [ -z "$output" ] || echo "$output"
}

have_deb_src() { grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; }

need_sources() { [ ! -f "$deps/lib/libpng16.a" ] || [ ! -f "$deps/lib/libqrcodegencpp.a" ]; }

if [ ${#missing[@]} -gt 0 ] || { need_sources && ! have_deb_src; }; then
  if ! have_deb_src; then
    # The Windows build takes libpng and the QR code generator from Debian's source packages: add
    # source entries for the archive that is already configured.
    src=/etc/apt/sources.list.d/tastovolant-src.sources
    uri=$(grep -rhoE '^URIs: *\S+' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1 | awk '{print $2}')
    uri=${uri:-http://deb.debian.org/debian}
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uri" "$suite" | sudo_ tee "$src" >/dev/null
  fi
  echo "setup: installing ${missing[*]:-(source lists only)}"
  update_package_lists
  [ ${#missing[@]} -gt 0 ] && DEBIAN_FRONTEND=noninteractive apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# libpng for mingw-w64, static, from Debian's source package.
if [ ! -f "$deps/lib/libpng16.a" ]; then
  echo "setup: building libpng for mingw-w64 into build/deps"
  work="$root/build/deps-src"
  rm -rf "$work"; mkdir -p "$work" "$deps"
  (cd "$work" && apt-get source -qq --download-only libpng1.6 >/dev/null 2>&1 && dpkg-source -x --no-check libpng1.6_*.dsc src >/dev/null)
  cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
    -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres \
    -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32 -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_BUILD_TYPE=Release \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF \
    -DCMAKE_INSTALL_PREFIX="$deps" >/dev/null
  cmake --build "$work/build" >/dev/null
  cmake --install "$work/build" >/dev/null
  rm -rf "$work"
fi

# Nayuki's QR code generator (C++) for mingw-w64, static, from Debian's source package: the one
# source file of its C++ library, compiled as its own makefile does.
if [ ! -f "$deps/lib/libqrcodegencpp.a" ]; then
  echo "setup: building the QR code generator for mingw-w64 into build/deps"
  work="$root/build/deps-src"
  rm -rf "$work"; mkdir -p "$work" "$deps/lib" "$deps/include/qrcodegen"
  # The C++ library needs only the upstream sources; where the mirror lacks the Debian part, the
  # upstream tarball is taken after its checksum in the source package's description.
  (cd "$work" && apt-get source -qq --download-only qr-code-generator >/dev/null 2>&1 || true)
  dsc=$(ls "$work"/qr-code-generator_*.dsc)
  if ls "$work"/qr-code-generator_*.debian.tar.* >/dev/null 2>&1; then
    (cd "$work" && dpkg-source -x --no-check "$(basename "$dsc")" src >/dev/null)
  else
    orig=$(ls "$work"/qr-code-generator_*.orig.tar.*)
    sum=$(awk '/^Checksums-Sha256:/ {take = 1; next} /^[^ ]/ {take = 0} take && $3 ~ /orig/ {print $1}' "$dsc")
    echo "$sum  $orig" | sha256sum -c --quiet -
    mkdir "$work/src" && tar -xf "$orig" -C "$work/src" --strip-components=1
  fi
  x86_64-w64-mingw32-g++-posix -std=c++11 -O2 -c "$work/src/cpp/qrcodegen.cpp" -o "$work/qrcodegen.o"
  x86_64-w64-mingw32-ar crs "$deps/lib/libqrcodegencpp.a" "$work/qrcodegen.o"
  cp "$work/src/cpp/qrcodegen.hpp" "$deps/include/qrcodegen/"
  rm -rf "$work"
fi

# The browser test's drivers: playwright-core for Debian's Chromium, puppeteer-core for Debian's
# Firefox; neither downloads a browser of its own.
if [ ! -d "$root/tests/browser/node_modules/playwright-core" ] || [ ! -d "$root/tests/browser/node_modules/puppeteer-core" ]; then
  echo "setup: installing the browser test's npm packages"
  (cd "$root/tests/browser" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund >/dev/null)
fi
