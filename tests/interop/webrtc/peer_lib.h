// Test peer on platform/webrtc: line-based signalling over TCP, a TCP
// dialer for TURN, and the data exchanges the interop tests and the
// benchmark run between two processes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/webrtc/peer_connection.h"

namespace jovix::testpeer {

namespace rtc = platform::webrtc;

// A connected TCP socket; also a ByteStream for the TURN dialer.
class TcpStream : public rtc::ByteStream {
 public:
  explicit TcpStream(int fd) : fd_(fd) {}
  ~TcpStream() override;
  Result<size_t> Read(std::span<char> buf) override;
  Error Write(std::span<const char> data) override;
  void Close() override;
  int fd() const { return fd_; }

 private:
  int fd_;
  std::once_flag closed_;
};

// "host:port" -> connected socket, retrying until ctx ends.
Result<std::unique_ptr<TcpStream>> DialTcp(const Context& ctx, const std::string& hostport);
// Accepts one connection on "host:port".
Result<std::unique_ptr<TcpStream>> AcceptTcp(const Context& ctx, const std::string& hostport);

// Signalling: lines "sdp <type> <hex sdp>" and "cand <text>".
class Signal {
 public:
  explicit Signal(std::unique_ptr<TcpStream> s) : s_(std::move(s)) {}
  Error Send(const std::string& kind, const std::string& payload);
  // Next line split into kind and payload; an error at the end.
  Result<std::pair<std::string, std::string>> Next();
  void Close() { s_->Close(); }

 private:
  std::unique_ptr<TcpStream> s_;
  std::mutex wmu_;
  std::string buf_;
};

std::string Hex(const std::string& s);
std::string Unhex(const std::string& s);
std::string Sha256Hex(const std::string& data);

// Connects pc over sig: the offerer sends its offer, the answerer answers;
// candidates trickle both ways until the connection is up. A reader thread
// keeps adding candidates; it ends when the signalling closes.
class Negotiation {
 public:
  Negotiation(rtc::PeerConnection& pc, Signal& sig, bool offerer)
      : pc_(pc), sig_(sig), offerer_(offerer) {}
  ~Negotiation();
  Error Run(const Context& ctx);

 private:
  // Sends the local description, then the candidates held back until it
  // was out: a candidate must not reach the peer before the description.
  Error SendDescription(const std::string& type, const std::string& sdp);

  rtc::PeerConnection& pc_;
  Signal& sig_;
  bool offerer_;
  std::mutex mu_;
  Error failure_;
  std::mutex cand_mu_;
  bool described_ = false;
  std::vector<std::string> held_;
  std::jthread reader_;
};

// Sends data in 32 KiB messages, pausing above 1 MiB buffered until the
// low event (512 KiB).
Error SendFlowControlled(const Context& ctx, rtc::DataChannel& ch, const std::string& data,
                         size_t message_size = 32 * 1024);

}  // namespace jovix::testpeer
