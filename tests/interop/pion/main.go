// An independent peer on pion (the deployment's own stack) that speaks the
// broker signalling and data-channel protocol of `jovix tunnel` and
// `jovix agent start`, to stand in for either in tests and benchmarks.
//
//	pionpeer agent  --url URL --token AGENT_TOKEN
//	pionpeer tunnel --url URL --token SESSION_TOKEN --workspace ID REMOTE_PORT LOCAL_PORT
package main

import (
	"context"
	"flag"
	"fmt"
	"net/url"
	"os"
	"os/signal"
	"strconv"
	"syscall"
)

func main() {
	if len(os.Args) < 2 || (os.Args[1] != "agent" && os.Args[1] != "tunnel") {
		fmt.Fprintln(os.Stderr, "usage: pionpeer agent|tunnel --url URL --token T [--workspace ID REMOTE LOCAL]")
		os.Exit(2)
	}
	fs := flag.NewFlagSet(os.Args[1], flag.ExitOnError)
	rawURL := fs.String("url", os.Getenv("JOVIX_URL"), "deployment URL")
	token := fs.String("token", "", "agent token (agent) or session token (tunnel)")
	workspace := fs.String("workspace", "", "workspace ID (tunnel)")
	_ = fs.Parse(os.Args[2:])
	base, err := url.Parse(*rawURL)
	if err != nil {
		fmt.Fprintln(os.Stderr, "parse url:", err)
		os.Exit(1)
	}
	ctx, stop := signal.NotifyContext(context.Background(), syscall.SIGINT, syscall.SIGTERM)
	defer stop()
	if os.Args[1] == "agent" {
		err = runAgent(ctx, base, *token)
	} else {
		if fs.NArg() != 2 {
			fmt.Fprintln(os.Stderr, "tunnel needs REMOTE_PORT LOCAL_PORT")
			os.Exit(2)
		}
		remote, err1 := strconv.Atoi(fs.Arg(0))
		local, err2 := strconv.Atoi(fs.Arg(1))
		if err1 != nil || err2 != nil {
			fmt.Fprintln(os.Stderr, "bad port")
			os.Exit(2)
		}
		err = runTunnel(ctx, base, *token, *workspace, remote, local)
	}
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}
