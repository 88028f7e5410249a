# Shared by ./run, ./test and .ci/run: install what is missing, configure and
# build. Sourced, not executed.

KIVORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build, the tests and the program need.
KIVORA_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev libsdl2-dev libsndfile1-dev libsoxr-dev
  fonts-ipafont-gothic
  xvfb xauth xdotool x11-apps imagemagick
  clang libclang-rt-14-dev
)

kivora_missing_packages() {
  local pkg
  for pkg in "${KIVORA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

kivora_install_packages() {
  local missing
  mapfile -t missing < <(kivora_missing_packages)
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

kivora_jobs() {
  nproc 2>/dev/null || echo 2
}

# kivora_build DIR [cmake options...]
kivora_build() {
  local dir=$1
  shift
  cmake -S "$KIVORA_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$(kivora_jobs)"
}
