#!/usr/bin/env bash
# Installs the Debian packages the build, the data tools and the tests need.
# Idempotent: prints nothing and touches nothing when everything is present.
# Packages named as arguments are added to the list (e.g. gcovr for a coverage run).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgles-dev
  liblua5.1-0-dev libtinyxml-dev zlib1g-dev libminizip-dev
  libpng-dev libjpeg-dev libogg-dev libvorbis-dev
  libfreetype-dev libharfbuzz-dev libcairo2-dev librsvg2-dev fonts-dejavu-core fonts-cabin
  clang libclang-rt-dev
  zip vorbis-tools sox python3
  xvfb xdotool x11-apps
  "$@"
)

missing=()
# One query for the whole list (one per package took seconds on a loaded machine).
declare -A installed=()
while read -r name state; do
  [[ "$state" == ii ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
for p in "${packages[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
