#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent; quiet unless something fails.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libboost-dev libssl-dev libfmt-dev libre2-dev libarchive-dev libssh-dev zlib1g-dev
  nettle-dev liblzma-dev libbz2-dev libzstd1 libxml2-dev libabsl-dev
  libtgowt-dev libnss3-dev
  python3 python3-aiohttp python3-pytest python3-aiortc
  openssh-server openssh-client rsync coturn socat iproute2 nftables
  zsh fish
  golang-go golang-github-hashicorp-yamux-dev
  golang-github-pion-webrtc.v3-dev golang-github-pion-turn.v2-dev golang-nhooyr-websocket-dev
  iptables libnetfilter-queue-dev
  clang-16 libclang-rt-16-dev clang-format
  unicode-data
  gdb binutils
  curl openssl time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >"$log" 2>&1 || {
  tail -n 40 "$log" >&2
  exit 1
}
