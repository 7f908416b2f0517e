package main

import (
	"context"
	"encoding/json"
	"fmt"
	"io"
	"net"
	"net/http"
	"net/url"
	"sync"
	"time"

	"github.com/pion/ice/v2"
	"github.com/pion/webrtc/v3"
	"nhooyr.io/websocket"
)

const proxyMarker = "~proxyturnmarker~"

// ICEServer is the broker's form of an ICE server (numeric credential type).
type ICEServer struct {
	URLs           []string    `json:"urls"`
	Username       string      `json:"username,omitempty"`
	Credential     interface{} `json:"credential,omitempty"`
	CredentialType int         `json:"credentialType,omitempty"`
}

type DialPolicy struct {
	Network string `json:"network"`
	Host    string `json:"address"`
	Port    uint16 `json:"port"`
}

// BrokerMessage is the one signalling message; every key is always written.
type BrokerMessage struct {
	Offer        *webrtc.SessionDescription `json:"offer"`
	Servers      []ICEServer                `json:"servers"`
	TURNProxyURL string                     `json:"turn_proxy_url"`
	Policies     []DialPolicy               `json:"ports"`
	Error        string                     `json:"error"`
	Answer       *webrtc.SessionDescription `json:"answer"`
	Candidate    string                     `json:"candidate"`
}

type DialChannelResponse struct {
	Code string
	Err  string
	Net  string
	Op   string
}

// lockedWriter writes each message in one call, from any goroutine.
type lockedWriter struct {
	mu sync.Mutex
	w  io.Writer
}

func (l *lockedWriter) send(m BrokerMessage) error {
	b, err := json.Marshal(m)
	if err != nil {
		return err
	}
	l.mu.Lock()
	defer l.mu.Unlock()
	_, err = l.w.Write(b)
	return err
}

// relayCandidates queues local candidates until flush, then writes them as they come.
func relayCandidates(pc *webrtc.PeerConnection, w *lockedWriter) (flush func()) {
	var mu sync.Mutex
	var queued []string
	flushed := false
	pc.OnICECandidate(func(c *webrtc.ICECandidate) {
		if c == nil {
			return
		}
		text := c.ToJSON().Candidate
		mu.Lock()
		defer mu.Unlock()
		if flushed {
			_ = w.send(BrokerMessage{Candidate: text})
		} else {
			queued = append(queued, text)
		}
	})
	return func() {
		mu.Lock()
		defer mu.Unlock()
		for _, c := range queued {
			_ = w.send(BrokerMessage{Candidate: c})
		}
		queued = nil
		flushed = true
	}
}

// turnProxy carries the stack's TCP connections to TURN servers over the
// deployment's TURN WebSocket. Encrypted data does not compress: none offered.
type turnProxy struct {
	base  *url.URL
	token string
}

func (p turnProxy) Dial(_, _ string) (net.Conn, error) {
	u := *p.base
	switch u.Scheme {
	case "http":
		u.Scheme = "ws"
	case "https":
		u.Scheme = "wss"
	default:
		return nil, fmt.Errorf("invalid turn url addr scheme provided")
	}
	u.Path = "/api/private/turn"
	ctx, cancel := context.WithTimeout(context.Background(), 15*time.Second)
	defer cancel()
	c, _, err := websocket.Dial(ctx, u.String(), &websocket.DialOptions{
		HTTPHeader:      http.Header{"Session-Token": {p.token}},
		CompressionMode: websocket.CompressionDisabled,
	})
	if err != nil {
		return nil, fmt.Errorf("dial: %w", err)
	}
	return proxyConn{websocket.NetConn(context.Background(), c, websocket.MessageBinary)}, nil
}

// proxyConn reports TCP addresses, as the stack expects of a TURN/TCP connection.
type proxyConn struct{ net.Conn }

func (proxyConn) LocalAddr() net.Addr  { return &net.TCPAddr{IP: net.IPv4(127, 0, 0, 1)} }
func (proxyConn) RemoteAddr() net.Addr { return &net.TCPAddr{IP: net.IPv4(127, 0, 0, 1)} }

func toPion(servers []ICEServer) []webrtc.ICEServer {
	out := make([]webrtc.ICEServer, 0, len(servers))
	for _, s := range servers {
		t := webrtc.ICECredentialTypePassword
		if s.CredentialType == 1 {
			t = webrtc.ICECredentialTypeOauth
		}
		out = append(out, webrtc.ICEServer{URLs: s.URLs, Username: s.Username, Credential: s.Credential, CredentialType: t})
	}
	return out
}

// newPeerConnection: detached channels, fast ICE timeouts, UDP over IPv4,
// and a single TURN server means relay only (over TCP when its URL says so).
func newPeerConnection(servers []ICEServer, proxy *turnProxy) (*webrtc.PeerConnection, error) {
	se := webrtc.SettingEngine{}
	se.DetachDataChannels()
	se.SetICETimeouts(5*time.Second, 25*time.Second, 2*time.Second)
	se.SetSrflxAcceptanceMinWait(0)
	se.SetNetworkTypes([]webrtc.NetworkType{webrtc.NetworkTypeUDP4})
	if proxy != nil {
		se.SetICEProxyDialer(*proxy)
	}
	policy := webrtc.ICETransportPolicyAll
	if len(servers) == 1 && len(servers[0].URLs) == 1 {
		if u, err := ice.ParseURL(servers[0].URLs[0]); err == nil {
			if servers[0].Credential != nil && u.Proto == ice.ProtoTypeTCP {
				se.SetNetworkTypes([]webrtc.NetworkType{webrtc.NetworkTypeTCP4, webrtc.NetworkTypeTCP6})
				se.SetRelayAcceptanceMinWait(0)
			}
			if u.Scheme == ice.SchemeTypeTURN || u.Scheme == ice.SchemeTypeTURNS {
				policy = webrtc.ICETransportPolicyRelay
			}
		}
	}
	api := webrtc.NewAPI(webrtc.WithSettingEngine(se))
	return api.NewPeerConnection(webrtc.Configuration{ICEServers: toPion(servers), ICETransportPolicy: policy})
}

// waitConnected waits for the "connected" state, at most d.
func waitConnected(pc *webrtc.PeerConnection, d time.Duration) error {
	done := make(chan struct{})
	var once sync.Once
	pc.OnConnectionStateChange(func(s webrtc.PeerConnectionState) {
		if s == webrtc.PeerConnectionStateConnected {
			once.Do(func() { close(done) })
		}
	})
	if pc.ConnectionState() == webrtc.PeerConnectionStateConnected {
		return nil
	}
	select {
	case <-done:
		return nil
	case <-time.After(d):
		return fmt.Errorf("wait for connection to open: %s", pc.ConnectionState())
	}
}
