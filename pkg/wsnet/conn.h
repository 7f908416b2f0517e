// A data channel as a network connection: read, write and close on one
// proxy channel so that ordinary stream copying works over it, with the
// write side held back while the channel's send buffer is full.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>

#include "lib/xio/xio.h"
#include "platform/errors/errors.h"
#include "platform/webrtc/data_channel.h"

namespace jovix::wsnet {

// Largest write accepted, in bytes.
inline constexpr size_t maxMessageLength = 32768;
// Buffered bytes at which a writer waits for the channel to drain.
inline constexpr uint64_t maxBufferedAmount = 1048576;
// Where the channel reports that it has drained enough.
inline constexpr uint64_t bufferedAmountLowThreshold = 524288;
// Close delivers what was written first; it gives up when less than
// kDrainProgress has left within kDrainStall (a peer that stopped reading,
// whose closed window lets a probe through now and then).
inline constexpr std::chrono::seconds kDrainStall{5};
inline constexpr uint64_t kDrainProgress = 64 * 1024;
inline constexpr std::chrono::milliseconds kDrainPoll{2};

// The address of a dialled stream: its network ("tcp") and address.
struct Addr {
  std::string net;
  std::string name;
  const std::string& Network() const { return net; }
  const std::string& String() const { return name; }
  bool operator==(const Addr&) const = default;
};

class dataChannelConn : public xio::ReadWriteCloser {
 public:
  // Sets the channel's low threshold and its drain notification. addr is
  // reported as both ends' address; the agent side has none.
  dataChannelConn(std::shared_ptr<platform::webrtc::DataChannel> dc, std::optional<Addr> addr);
  ~dataChannelConn() override;
  dataChannelConn(const dataChannelConn&) = delete;
  dataChannelConn& operator=(const dataChannelConn&) = delete;

  // The next bytes of the channel; 0 once it has closed. A message larger
  // than buf is handed out over several reads, never dropped.
  Result<size_t> Read(std::span<char> buf) override;
  // Sends data as one message; refuses more than maxMessageLength bytes.
  Result<size_t> Write(std::string_view data) override;
  // Releases a writer waiting for the buffer, waits until what was written
  // has left (see kDrainStall) and closes the channel; every call closes it
  // again.
  Error Close() override;

  const std::optional<Addr>& LocalAddr() const { return addr_; }
  const std::optional<Addr>& RemoteAddr() const { return addr_; }
  // Accepted and ignored.
  Error SetDeadline(std::chrono::system_clock::time_point) { return {}; }
  Error SetReadDeadline(std::chrono::system_clock::time_point) { return {}; }
  Error SetWriteDeadline(std::chrono::system_clock::time_point) { return {}; }

  platform::webrtc::DataChannel& channel() { return *dc_; }

 private:
  // What the drain notification touches; it may outlive the connection.
  struct Flow {
    std::shared_mutex closedMutex;
    bool closed = false;
    std::mutex m;
    std::condition_variable cv;
    bool sendMore = false;  // one wake-up at most
  };

  void drain();

  std::optional<Addr> addr_;
  std::shared_ptr<platform::webrtc::DataChannel> dc_;
  std::shared_ptr<Flow> flow_;
  std::mutex writeMutex_;
};

}  // namespace jovix::wsnet
