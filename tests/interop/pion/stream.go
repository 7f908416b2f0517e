package main

import (
	"io"
	"net"
	"sync"
	"time"

	"github.com/pion/datachannel"
	"github.com/pion/webrtc/v3"
)

const (
	maxMessage    = 32768
	maxBuffered   = 1 << 20
	lowThreshold  = 512 << 10
	drainDeadline = 60 * time.Second
)

// channel is a detached data channel with write-side flow control and a
// close that first lets every queued byte reach the peer.
type channel struct {
	dc   *webrtc.DataChannel
	rw   datachannel.ReadWriteCloser
	low  chan struct{}
	once sync.Once
}

func newChannel(dc *webrtc.DataChannel) (*channel, error) {
	rw, err := dc.Detach()
	if err != nil {
		return nil, err
	}
	c := &channel{dc: dc, rw: rw, low: make(chan struct{}, 1)}
	dc.SetBufferedAmountLowThreshold(lowThreshold)
	dc.OnBufferedAmountLow(func() {
		select {
		case c.low <- struct{}{}:
		default:
		}
	})
	return c, nil
}

func (c *channel) Read(p []byte) (int, error) { return c.rw.Read(p) }

func (c *channel) Write(p []byte) (int, error) {
	for c.dc.BufferedAmount()+uint64(len(p)) > maxBuffered {
		select {
		case <-c.low:
		case <-time.After(50 * time.Millisecond):
		}
		if c.dc.ReadyState() != webrtc.DataChannelStateOpen {
			return 0, io.ErrClosedPipe
		}
	}
	return c.rw.Write(p)
}

// Close waits (bounded) until the peer has acknowledged everything sent.
func (c *channel) Close() error {
	var err error
	c.once.Do(func() {
		deadline := time.Now().Add(drainDeadline)
		for c.dc.BufferedAmount() > 0 && c.dc.ReadyState() == webrtc.DataChannelStateOpen && time.Now().Before(deadline) {
			time.Sleep(5 * time.Millisecond)
		}
		err = c.rw.Close()
	})
	return err
}

// pipe copies both ways until either side ends: the local side's end closes
// the channel after its last byte, the channel's end closes the local side.
func pipe(ch *channel, local net.Conn) {
	var wg sync.WaitGroup
	wg.Add(2)
	go func() {
		defer wg.Done()
		buf := make([]byte, maxMessage)
		for {
			n, err := local.Read(buf)
			if n > 0 {
				if _, werr := ch.Write(buf[:n]); werr != nil {
					break
				}
			}
			if err != nil {
				break
			}
		}
		ch.Close()
	}()
	go func() {
		defer wg.Done()
		buf := make([]byte, maxMessage)
		for {
			n, err := ch.Read(buf)
			if n > 0 {
				if _, werr := local.Write(buf[:n]); werr != nil {
					break
				}
			}
			if err != nil {
				break
			}
		}
		local.Close()
	}()
	wg.Wait()
	ch.Close()
	local.Close()
}
