package main

import (
	"context"
	"encoding/json"
	"errors"
	"fmt"
	"net"
	"net/http"
	"net/url"
	"sync"
	"time"

	"github.com/pion/webrtc/v3"
	"nhooyr.io/websocket"
)

// dialer is the client end: one peer connection to the workspace's agent.
type dialer struct {
	pc *webrtc.PeerConnection
}

func fetchICEServers(ctx context.Context, base *url.URL, token string) ([]ICEServer, error) {
	req, err := http.NewRequestWithContext(ctx, "GET", base.String()+"/api/private/webrtc/ice", nil)
	if err != nil {
		return nil, err
	}
	req.Header.Set("Session-Token", token)
	res, err := http.DefaultClient.Do(req)
	if err != nil {
		return nil, err
	}
	defer res.Body.Close()
	if res.StatusCode != 200 {
		return nil, fmt.Errorf("get ICE servers: status %d", res.StatusCode)
	}
	var body struct {
		Data []ICEServer `json:"data"`
	}
	if err := json.NewDecoder(res.Body).Decode(&body); err != nil {
		return nil, err
	}
	if body.Data == nil {
		body.Data = []ICEServer{}
	}
	return body.Data, nil
}

func dial(ctx context.Context, base *url.URL, token, workspace string) (*dialer, error) {
	servers, err := fetchICEServers(ctx, base, token)
	if err != nil {
		return nil, err
	}
	scheme := "wss"
	if base.Scheme == "http" {
		scheme = "ws"
	}
	broker := fmt.Sprintf("%s://%s/api/private/tavrun/%s/connect?session_token=%s", scheme, base.Host, workspace, token)
	ws, _, err := websocket.Dial(ctx, broker, nil)
	if err != nil {
		return nil, fmt.Errorf("dial websocket: %w", err)
	}
	conn := websocket.NetConn(context.Background(), ws, websocket.MessageBinary)
	defer conn.Close()
	pc, err := newPeerConnection(servers, &turnProxy{base: base, token: token})
	if err != nil {
		return nil, fmt.Errorf("create peer connection: %w", err)
	}
	w := &lockedWriter{w: conn}
	flush := relayCandidates(pc, w)
	ordered := true
	protocol := "control"
	if _, err := pc.CreateDataChannel("control", &webrtc.DataChannelInit{Ordered: &ordered, Protocol: &protocol}); err != nil {
		return nil, fmt.Errorf("create control channel: %w", err)
	}
	offer, err := pc.CreateOffer(nil)
	if err != nil {
		return nil, fmt.Errorf("create offer: %w", err)
	}
	if err := pc.SetLocalDescription(offer); err != nil {
		return nil, fmt.Errorf("set local offer: %w", err)
	}
	if err := w.send(BrokerMessage{Offer: &offer, Servers: servers, TURNProxyURL: base.String()}); err != nil {
		return nil, fmt.Errorf("write offer: %w", err)
	}
	flush()

	watch := make(chan error, 1)
	go func() {
		watch <- waitConnected(pc, 15*time.Second)
		conn.Close() // ends the read loop below
	}()
	dec := json.NewDecoder(conn)
	var held []string
	answered := false
	for {
		var m BrokerMessage
		if err := dec.Decode(&m); err != nil {
			break
		}
		switch {
		case m.Candidate != "":
			if !answered {
				held = append(held, m.Candidate)
			} else if err := pc.AddICECandidate(webrtc.ICECandidateInit{Candidate: m.Candidate}); err != nil {
				return nil, fmt.Errorf("accept ice candidate: %w", err)
			}
		case m.Answer != nil:
			if err := pc.SetRemoteDescription(*m.Answer); err != nil {
				return nil, fmt.Errorf("set answer: %w", err)
			}
			answered = true
			for _, c := range held {
				if err := pc.AddICECandidate(webrtc.ICECandidateInit{Candidate: c}); err != nil {
					return nil, fmt.Errorf("accept pending ice candidate: %w", err)
				}
			}
			held = nil
		case m.Error != "":
			return nil, fmt.Errorf("error from peer: %v", m.Error)
		}
	}
	if err := <-watch; err != nil {
		pc.Close()
		return nil, err
	}
	return &dialer{pc: pc}, nil
}

// open makes one proxy channel to addr inside the workspace and reads the agent's answer.
func (d *dialer) open(network, addr string) (*channel, error) {
	ordered := network != "udp"
	protocol := network + ":" + addr
	dc, err := d.pc.CreateDataChannel("proxy", &webrtc.DataChannelInit{Ordered: &ordered, Protocol: &protocol})
	if err != nil {
		return nil, fmt.Errorf("create data channel: %w", err)
	}
	opened := make(chan struct{})
	var once sync.Once
	dc.OnOpen(func() { once.Do(func() { close(opened) }) })
	select {
	case <-opened:
	case <-time.After(15 * time.Second):
		return nil, errors.New("wait for open: timeout")
	}
	ch, err := newChannel(dc)
	if err != nil {
		return nil, fmt.Errorf("detach: %w", err)
	}
	got := make(chan error, 1)
	go func() {
		buf := make([]byte, maxMessage)
		n, err := ch.Read(buf)
		if err != nil {
			got <- fmt.Errorf("read dial response: %w", err)
			return
		}
		var r DialChannelResponse
		if err := json.Unmarshal(buf[:n], &r); err != nil {
			got <- fmt.Errorf("read dial response: %w", err)
			return
		}
		if r.Err != "" {
			got <- errors.New(r.Err)
			return
		}
		got <- nil
	}()
	select {
	case err := <-got:
		if err != nil {
			ch.Close()
			return nil, err
		}
		return ch, nil
	case <-time.After(5 * time.Second):
		return nil, errors.New("read dial response: timeout")
	}
}

// runTunnel forwards each connection to 127.0.0.1:local to localhost:remote
// in the workspace, after one probe stream as the tunnel command makes.
func runTunnel(ctx context.Context, base *url.URL, token, workspace string, remote, local int) error {
	d, err := dial(ctx, base, token, workspace)
	if err != nil {
		return fmt.Errorf("creating workspace dialer: %w", err)
	}
	target := fmt.Sprintf("localhost:%d", remote)
	probe, err := d.open("tcp", target)
	if err != nil {
		return fmt.Errorf("dial context: %w", err)
	}
	probe.Close()
	ln, err := net.Listen("tcp", fmt.Sprintf("127.0.0.1:%d", local))
	if err != nil {
		return fmt.Errorf("listen: %w", err)
	}
	go func() {
		<-ctx.Done()
		ln.Close()
	}()
	for {
		c, err := ln.Accept()
		if err != nil {
			if ctx.Err() != nil {
				return nil
			}
			return fmt.Errorf("accept: %w", err)
		}
		ch, err := d.open("tcp", target)
		if err != nil {
			c.Close()
			return err
		}
		go pipe(ch, c)
	}
}
