#!/bin/sh
# Builds the Go yamux client (Debian's library, no network) and runs it
# against our server. Usage: run.sh <server binary> <scratch dir>
set -eu
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$2"
export GOPATH=/usr/share/gocode GO111MODULE=off GOCACHE="$2/gocache"
go build -o "$2/yamux_client" "$here/client.go"
exec "$2/yamux_client" "$1"
