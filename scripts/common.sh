# Shared by ./run, ./test and .ci/run: install what is missing, configure and
# build. Sourced, not executed.

KIVORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages in two sets. The first builds and runs the window; xvfb
# and xauth belong to it because the program's own answer to a missing
# display is "xvfb-run ./run".
KIVORA_BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libsdl2-dev zlib1g-dev libsndfile1-dev libsoxr-dev libutf8proc-dev libebur128-dev
  fonts-ipafont-gothic qt6-translations-l10n
  xvfb xauth
)
# The second only the tests, the benchmarks, CI's fuzzing and the package
# checks need.
KIVORA_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev
  xdotool x11-apps imagemagick librsvg2-bin
  clang libclang-rt-14-dev
  dpkg-dev lintian appstream desktop-file-utils man-db
  at-spi2-core python3-pyatspi dbus-daemon dbus-bin
  python3-venv python3-setuptools python3-wheel python3-numpy
  emscripten chromium nodejs npm
  orca speech-dispatcher icewm
  acl attr util-linux
  ffmpeg
)

# kivora_missing_packages PACKAGE...
kivora_missing_packages() {
  local pkg
  for pkg in "$@"; do
    # A nodejs from outside Debian brings its own npm, which Debian's npm
    # package would conflict with.
    if [ "$pkg" = npm ] && command -v npm >/dev/null; then continue; fi
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

# kivora_install_packages build|test: "build" for ./run, "test" (the
# default) for both sets.
kivora_install_packages() {
  local wanted missing
  case ${1:-test} in
    build) wanted=("${KIVORA_BUILD_PACKAGES[@]}") ;;
    test) wanted=("${KIVORA_BUILD_PACKAGES[@]}" "${KIVORA_TEST_PACKAGES[@]}") ;;
    *) echo "kivora_install_packages: '$1' is neither build nor test" >&2; return 2 ;;
  esac
  mapfile -t missing < <(kivora_missing_packages "${wanted[@]}")
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing; install them as root and run this again:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Wait for another package manager run instead of failing at once.
  apt-get -o DPkg::Lock::Timeout=300 update -qq
  apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
}

# KIVORA_JOBS caps the parallel jobs, for a machine that several builds share.
kivora_jobs() {
  if [[ -n ${KIVORA_JOBS:-} ]]; then echo "$KIVORA_JOBS"; return; fi
  nproc 2>/dev/null || echo 2
}

# kivora_build DIR [cmake options...]
kivora_build() {
  local dir=$1
  shift
  cmake -S "$KIVORA_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$(kivora_jobs)"
}
