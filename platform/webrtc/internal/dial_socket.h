// A TURN-over-TCP socket for the library whose bytes travel over a stream that
// the caller's dialer opens: STUN messages and padded ChannelData framed on
// our own threads, signals raised on the library's network thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/context/context.h"
#include "platform/webrtc/config.h"
#include "platform/webrtc/internal/lib.h"

namespace jovix::platform::webrtc::internal {

class DialSocket : public rtc::AsyncPacketSocket {
 public:
  DialSocket(rtc::Thread* network, TcpDialer dialer, const rtc::SocketAddress& remote);
  ~DialSocket() override;  // on the network thread

  rtc::SocketAddress GetLocalAddress() const override;
  rtc::SocketAddress GetRemoteAddress() const override { return remote_; }
  int Send(const void* pv, size_t cb, const rtc::PacketOptions& options) override;
  int SendTo(const void* pv, size_t cb, const rtc::SocketAddress& addr,
             const rtc::PacketOptions& options) override;
  int Close() override;
  State GetState() const override { return state_; }
  int GetOption(rtc::Socket::Option, int*) override { return -1; }
  int SetOption(rtc::Socket::Option, int) override { return 0; }
  int GetError() const override { return error_; }
  void SetError(int error) override { error_ = error; }

 private:
  void ReadLoop(std::stop_token st);
  void WriteLoop(std::stop_token st);
  void OnNetwork(absl::AnyInvocable<void() &&> fn);
  void Fail(int err);

  rtc::Thread* network_;
  TcpDialer dialer_;
  rtc::SocketAddress remote_;
  State state_ = STATE_CONNECTING;  // network thread only
  int error_ = 0;
  bool blocked_ = false;  // network thread: a Send was refused for a full queue

  Context ctx_;
  context::CancelFunc cancel_;

  std::mutex mu_;
  std::condition_variable_any cv_;
  std::unique_ptr<ByteStream> stream_;  // set once dialled
  bool dialed_ = false;
  std::deque<std::string> out_;
  size_t out_bytes_ = 0;

  ::webrtc::ScopedTaskSafety safety_;
  std::jthread writer_;
  std::jthread reader_;
};

// Receive buffer asked for on each UDP socket.
inline constexpr int kUdpReceiveBuffer = 4 << 20;

// The library's socket factory with outgoing TURN/TCP connections replaced,
// and UDP sockets that know their bound address: the library asks for it with
// every packet it sends, one getsockname each.
class DialSocketFactory : public rtc::BasicPacketSocketFactory {
 public:
  DialSocketFactory(rtc::Thread* network, TcpDialer dialer)
      : rtc::BasicPacketSocketFactory(network->socketserver()),
        network_(network),
        dialer_(std::move(dialer)) {}

  rtc::AsyncPacketSocket* CreateUdpSocket(const rtc::SocketAddress& local_address,
                                          uint16_t min_port, uint16_t max_port) override;
  rtc::AsyncPacketSocket* CreateClientTcpSocket(
      const rtc::SocketAddress& local_address, const rtc::SocketAddress& remote_address,
      const rtc::ProxyInfo& proxy_info, const std::string& user_agent,
      const rtc::PacketSocketTcpOptions& tcp_options) override;

 private:
  rtc::Thread* network_;
  TcpDialer dialer_;
};

}  // namespace jovix::platform::webrtc::internal
