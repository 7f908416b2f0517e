// Destination: where log text goes (a file descriptor, or anything that takes
// bytes). File is the one over an operating-system descriptor; its failures
// carry the errno so callers can tell the harmless ones apart.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace jovix::syncwriter {

class Destination {
 public:
  virtual ~Destination() = default;
  // Writes all of bytes.
  virtual platform::errors::Error Write(std::string_view bytes) = 0;
  // Whether the destination can be synced at all.
  virtual bool CanSync() const { return false; }
  virtual platform::errors::Error Sync() { return {}; }
  // The operating-system handle, or -1 when there is none.
  virtual int Handle() const { return -1; }
};

// The failure of a system call: "<op> <name>: <strerror>".
class SysError : public platform::errors::Payload {
 public:
  SysError(std::string op, std::string name, int code)
      : op_(std::move(op)), name_(std::move(name)), code_(code) {}
  std::string text() const override;
  int code() const { return code_; }

 private:
  std::string op_;
  std::string name_;
  int code_;
};

class File : public Destination {
 public:
  // name is used in failure texts; an owned descriptor is closed with the File.
  File(int fd, std::string name, bool owned);
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  platform::errors::Error Write(std::string_view bytes) override;
  bool CanSync() const override { return true; }
  platform::errors::Error Sync() override;
  int Handle() const override { return fd_; }

 private:
  int fd_;
  std::string name_;
  bool owned_;
};

// The process's standard error (not owned).
std::shared_ptr<File> Stderr();

}  // namespace jovix::syncwriter
