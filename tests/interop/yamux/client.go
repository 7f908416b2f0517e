// An independent yamux client (the Go library) against our server session.
// Usage: client <server binary>. Starts the server, runs every scenario,
// stops the server through its stdin and checks it exits cleanly.
package main

import (
	"bufio"
	"bytes"
	"crypto/rand"
	"fmt"
	"io"
	"io/ioutil"
	"net"
	"os"
	"os/exec"
	"strings"
	"sync"
	"time"

	"github.com/hashicorp/yamux"
)

var failures []string
var mu sync.Mutex

func fail(format string, args ...interface{}) {
	mu.Lock()
	defer mu.Unlock()
	msg := fmt.Sprintf(format, args...)
	failures = append(failures, msg)
	fmt.Println("FAIL:", msg)
}

func dial(port string) *yamux.Session { return dialWith(port, 0) }

// dialWith turns the client's keep-alive on when every is not 0.
func dialWith(port string, every time.Duration) *yamux.Session {
	conn, err := net.DialTimeout("tcp", "127.0.0.1:"+port, 5*time.Second)
	if err != nil {
		fail("dial: %v", err)
		os.Exit(1)
	}
	cfg := yamux.DefaultConfig()
	cfg.LogOutput = ioutil.Discard
	cfg.EnableKeepAlive = every != 0
	if every != 0 {
		cfg.KeepAliveInterval = every
		cfg.ConnectionWriteTimeout = 500 * time.Millisecond
	}
	s, err := yamux.Client(conn, cfg)
	if err != nil {
		fail("client: %v", err)
		os.Exit(1)
	}
	return s
}

// command opens a stream and sends its command line.
func command(s *yamux.Session, cmd string) (*yamux.Stream, error) {
	st, err := s.OpenStream()
	if err != nil {
		return nil, err
	}
	st.SetDeadline(time.Now().Add(30 * time.Second))
	_, err = st.Write([]byte(cmd + "\n"))
	return st, err
}

func answer(s *yamux.Session, cmd string) string {
	st, err := command(s, cmd)
	if err != nil {
		return "error: " + err.Error()
	}
	defer st.Close()
	b, err := ioutil.ReadAll(st)
	if err != nil {
		return "error: " + err.Error()
	}
	return string(b)
}

func echoMany(s *yamux.Session, streams, size int) {
	var wg sync.WaitGroup
	for i := 0; i < streams; i++ {
		wg.Add(1)
		go func(i int) {
			defer wg.Done()
			data := make([]byte, size)
			rand.Read(data)
			st, err := command(s, "echo")
			if err != nil {
				fail("echo %d open: %v", i, err)
				return
			}
			go st.Write(data)
			got := make([]byte, size)
			if _, err := io.ReadFull(st, got); err != nil {
				fail("echo %d read: %v", i, err)
				return
			}
			if !bytes.Equal(got, data) {
				fail("echo %d: got %d bytes back, not the ones sent", i, len(got))
			}
			st.Close() // FIN: the server sees EOF and closes its side
		}(i)
	}
	wg.Wait()
}

type server struct {
	cmd   *exec.Cmd
	stdin io.WriteCloser
	out   io.Reader
	port  string
}

func start(args ...string) *server {
	cmd := exec.Command(os.Args[1], args...)
	stdin, _ := cmd.StdinPipe()
	stdout, _ := cmd.StdoutPipe()
	cmd.Stderr = os.Stderr
	if err := cmd.Start(); err != nil {
		fmt.Println("start server:", err)
		os.Exit(1)
	}
	r := bufio.NewReader(stdout)
	line, err := r.ReadString('\n')
	if err != nil {
		fmt.Println("server port:", err)
		os.Exit(1)
	}
	return &server{cmd, stdin, r, strings.TrimSpace(line)}
}

// stop ends the server through its stdin; it must exit cleanly.
func (sv *server) stop() {
	sv.stdin.Close()
	done := make(chan error, 1)
	go func() { io.Copy(ioutil.Discard, sv.out); done <- sv.cmd.Wait() }()
	select {
	case err := <-done:
		if err != nil {
			fail("server exit: %v", err)
		}
	case <-time.After(20 * time.Second):
		sv.cmd.Process.Kill()
		fail("server did not exit")
	}
}

func main() {
	primary := start()
	small := start("--backlog", "4")
	chatty := start("--keepalive-ms", "50")
	port := primary.port

	s := dial(port)

	// Many streams at once, each carrying more than a window both ways.
	echoMany(s, 40, 600*1024)

	// More than a window from the server, then its FIN.
	st, _ := command(s, "send 1048576")
	got, err := ioutil.ReadAll(st)
	if err != nil || len(got) != 1048576 {
		fail("send: %d bytes, %v", len(got), err)
	}
	for i, b := range got {
		if b != byte((i%32768)*7+3) {
			fail("send: byte %d is %d", i, b)
			break
		}
	}
	st.Close()

	// More than a window to the server, then our FIN; the count it saw
	// before the FIN is asked for on another stream.
	st, _ = command(s, "sink a")
	payload := make([]byte, 3*256*1024+17)
	st.Write(payload)
	st.Close()
	if a := answer(s, "result a"); a != fmt.Sprint(len(payload)) {
		fail("sink counted %q, want %d", a, len(payload))
	}

	// Pings both ways.
	if _, err := s.Ping(); err != nil {
		fail("client ping: %v", err)
	}
	if a := answer(s, "ping"); a != "pong" {
		fail("server ping: %q", a)
	}

	// A reset from the server fails our read.
	st, _ = command(s, "reset")
	_, err = ioutil.ReadAll(st)
	if err == nil || !strings.Contains(err.Error(), "reset") {
		fail("reset: read ended with %v", err)
	}

	// Backlog overflow on a session of its own: while the server does not
	// accept, streams past the backlog of 4 are reset; later ones work again.
	b2 := dial(small.port)
	if a := answer(b2, "pause 1000"); a != "ok" {
		fail("pause: %q", a)
	}
	var held []*yamux.Stream
	reset := 0
	for i := 0; i < 8; i++ {
		st, err := command(b2, "echo")
		// The reset may come back before the command is written.
		if err != nil && strings.Contains(err.Error(), "reset") {
			reset++
			continue
		}
		if err != nil {
			fail("backlog open %d: %v", i, err)
			continue
		}
		held = append(held, st)
	}
	for _, st := range held {
		st.Write([]byte("x"))
		b := make([]byte, 1)
		_, err := io.ReadFull(st, b)
		if err != nil && strings.Contains(err.Error(), "reset") {
			reset++
		} else if err != nil || b[0] != 'x' {
			fail("backlog stream answered %q, %v", b, err)
		}
		st.Close()
	}
	if reset != 4 {
		fail("backlog: %d of 8 streams reset, want 4", reset)
	}
	st, _ = command(b2, "echo")
	st.Write([]byte("again"))
	again := make([]byte, 5)
	if _, err := io.ReadFull(st, again); err != nil || string(again) != "again" {
		fail("after backlog: %q, %v", again, err)
	}
	st.Close()
	b2.Close()

	// GoAway: the open stream still answers, new streams are refused.
	if a := answer(s, "goaway"); a != "ok" {
		fail("goaway: %q", a)
	}
	// The GoAway frame came before that answer, so it has been seen.
	if _, err := s.OpenStream(); err != yamux.ErrRemoteGoAway {
		fail("open after goaway: %v, want %v", err, yamux.ErrRemoteGoAway)
	}
	s.Close()

	// Keep-alive pings both ways on an idle session leave it up.
	k := dialWith(chatty.port, 50*time.Millisecond)
	time.Sleep(1200 * time.Millisecond) // unanswered pings would end it after 0.5 s
	st, err = command(k, "echo")
	if err != nil {
		fail("keepalive session: %v", err)
	} else {
		st.Write([]byte("alive"))
		b := make([]byte, 5)
		if _, err := io.ReadFull(st, b); err != nil || string(b) != "alive" {
			fail("keepalive session echo: %q, %v", b, err)
		}
		st.Close()
	}
	if k.IsClosed() {
		fail("keepalive session closed")
	}
	k.Close()

	primary.stop()
	small.stop()
	chatty.stop()
	if len(failures) > 0 {
		fmt.Printf("%d failure(s)\n", len(failures))
		os.Exit(1)
	}
	fmt.Println("yamux interop: all scenarios passed")
}
