#!/bin/sh
# Builds the pion peer offline from Debian's Go source packages (GOPATH mode).
# Usage: build.sh <output binary> <scratch dir inside the build folder>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
scratch=$2
mkdir -p "$scratch/src/jovix.test"
ln -sfn "$here" "$scratch/src/jovix.test/pionpeer"
export GO111MODULE=off GOPATH="$scratch:/usr/share/gocode" GOCACHE="$scratch/gocache" GOFLAGS=
cd "$scratch/src/jovix.test/pionpeer"
exec go build -o "$out" jovix.test/pionpeer
