package main

import (
	"context"
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"log"
	"net"
	"net/url"
	"strconv"
	"strings"
	"sync"
	"time"

	"github.com/hashicorp/yamux"
	"github.com/pion/webrtc/v3"
	"nhooyr.io/websocket"
)

// agent holds one broker WebSocket and serves every session the broker opens on it.
type agent struct {
	token string
	mu    sync.Mutex
	pcs   []*webrtc.PeerConnection
}

func runAgent(ctx context.Context, base *url.URL, token string) error {
	scheme := "wss"
	if base.Scheme == "http" {
		scheme = "ws"
	}
	broker := fmt.Sprintf("%s://%s/api/private/tavrun/listen?service_token=%s", scheme, base.Host, token)
	ws, _, err := websocket.Dial(ctx, broker, nil)
	if err != nil {
		return fmt.Errorf("dial broker: %w", err)
	}
	cfg := yamux.DefaultConfig()
	cfg.AcceptBacklog = 256
	cfg.MaxStreamWindowSize = 262144
	cfg.LogOutput = io.Discard
	mux, err := yamux.Server(websocket.NetConn(ctx, ws, websocket.MessageBinary), cfg)
	if err != nil {
		return fmt.Errorf("create multiplex: %w", err)
	}
	a := &agent{token: token}
	fmt.Println("ready")
	go func() {
		<-ctx.Done()
		mux.Close()
	}()
	for {
		s, err := mux.AcceptStream()
		if err != nil {
			a.closeAll()
			if ctx.Err() != nil {
				return nil
			}
			return fmt.Errorf("accept: %w", err)
		}
		go a.negotiate(s)
	}
}

func (a *agent) closeAll() {
	a.mu.Lock()
	defer a.mu.Unlock()
	for _, pc := range a.pcs {
		pc.Close()
	}
}

func (a *agent) negotiate(s *yamux.Stream) {
	w := &lockedWriter{w: s}
	dec := json.NewDecoder(s)
	var pc *webrtc.PeerConnection
	var held []string
	fail := func(err error) {
		_ = w.send(BrokerMessage{Error: err.Error()})
		s.Close()
		if pc == nil {
			return
		}
		// The client closes the signalling once it is connected, which can be
		// a little before this side's DTLS handshake ends (more so through a
		// relay): give that a moment instead of dropping a working connection.
		if errors.Is(err, io.EOF) && waitConnected(pc, 5*time.Second) == nil {
			return
		}
		if pc.ConnectionState() != webrtc.PeerConnectionStateConnected {
			pc.Close()
		}
	}
	for {
		var m BrokerMessage
		if err := dec.Decode(&m); err != nil {
			fail(err)
			return
		}
		if m.Candidate != "" {
			if pc == nil {
				held = append(held, m.Candidate)
			} else if err := pc.AddICECandidate(webrtc.ICECandidateInit{Candidate: m.Candidate}); err != nil {
				fail(fmt.Errorf("accept ice candidate: %w", err))
				return
			}
			continue
		}
		if m.Offer == nil {
			continue
		}
		if m.Servers == nil {
			fail(errors.New("ICEServers must be provided"))
			return
		}
		var proxy *turnProxy
		if m.TURNProxyURL != "" {
			u, err := url.Parse(m.TURNProxyURL)
			if err != nil {
				fail(fmt.Errorf("parse turn proxy url: %w", err))
				return
			}
			proxy = &turnProxy{base: u, token: a.token}
		}
		var err error
		if pc, err = newPeerConnection(m.Servers, proxy); err != nil {
			fail(err)
			return
		}
		a.mu.Lock()
		a.pcs = append(a.pcs, pc)
		a.mu.Unlock()
		pc.OnConnectionStateChange(func(st webrtc.PeerConnectionState) {
			if st == webrtc.PeerConnectionStateConnecting {
				s.Close()
			}
		})
		flush := relayCandidates(pc, w)
		pc.OnDataChannel(serveChannel)
		if err := pc.SetRemoteDescription(*m.Offer); err != nil {
			fail(fmt.Errorf("apply offer: %w", err))
			return
		}
		answer, err := pc.CreateAnswer(nil)
		if err != nil {
			fail(fmt.Errorf("create answer: %w", err))
			return
		}
		if err := pc.SetLocalDescription(answer); err != nil {
			fail(fmt.Errorf("set local answer: %w", err))
			return
		}
		flush()
		if err := w.send(BrokerMessage{Answer: pc.LocalDescription()}); err != nil {
			fail(fmt.Errorf("write: %w", err))
			return
		}
		for _, c := range held {
			if err := pc.AddICECandidate(webrtc.ICECandidateInit{Candidate: c}); err != nil {
				fail(fmt.Errorf("add pending candidate: %w", err))
				return
			}
		}
		held = nil
	}
}

func serveChannel(dc *webrtc.DataChannel) {
	dc.OnOpen(func() {
		if dc.Protocol() == "control" {
			go echoControl(dc)
		} else {
			go serveProxy(dc)
		}
	})
}

func echoControl(dc *webrtc.DataChannel) {
	rw, err := dc.Detach()
	if err != nil {
		return
	}
	buf := make([]byte, 4096)
	for {
		n, err := rw.Read(buf)
		if err != nil {
			return
		}
		if _, err := rw.Write(buf[:n]); err != nil {
			return
		}
	}
}

// dialAddress splits "network:host:port"; the offer's policies are not
// enforced here (this agent is a stand-in for data-path tests).
func dialAddress(proto string) (string, string, error) {
	i := strings.Index(proto, ":")
	if i < 0 {
		return "", "", fmt.Errorf("invalid dial address: %v", proto)
	}
	network, addr := proto[:i], proto[i+1:]
	host, port, err := net.SplitHostPort(addr)
	if err != nil || host == "" || network == "" {
		return "", "", fmt.Errorf("invalid dial address: %v", proto)
	}
	if _, err := strconv.ParseUint(port, 10, 16); err != nil {
		return "", "", fmt.Errorf("invalid dial address %q port: %v", proto, port)
	}
	return network, addr, nil
}

func serveProxy(dc *webrtc.DataChannel) {
	ch, err := newChannel(dc)
	if err != nil {
		return
	}
	answer := func(r DialChannelResponse) bool {
		b, _ := json.Marshal(r)
		if _, err := ch.Write(b); err != nil || r.Err != "" {
			ch.Close()
			return false
		}
		return true
	}
	network, addr, err := dialAddress(dc.Protocol())
	if err != nil {
		answer(DialChannelResponse{Code: "bad_address_error", Err: err.Error()})
		return
	}
	local, err := net.Dial(network, addr)
	if err != nil {
		r := DialChannelResponse{Code: "dial_error", Err: err.Error()}
		var op *net.OpError
		if errors.As(err, &op) {
			r.Net, r.Op = op.Net, op.Op
		}
		answer(r)
		return
	}
	if !answer(DialChannelResponse{}) {
		local.Close()
		return
	}
	pipe(ch, local)
	log.Printf("proxy channel %d to %s ended", *dc.ID(), addr)
}
