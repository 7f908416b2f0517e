// The typed client of the deployment's API: a transport, the string-format
// registry and the session token, behind the ClientService interface.
#pragma once

#include <memory>
#include <string>

#include "pkg/jovixsdk/client/operations/runtime.h"

namespace jovix::operations {

class ClientService {
 public:
  virtual ~ClientService() = default;
  // Replaces the transport for calls that start afterwards; not for use
  // while calls run.
  virtual void SetTransport(std::shared_ptr<Transport> transport) = 0;
};

class Client : public ClientService {
 public:
  Client(std::shared_ptr<Transport> transport, Formats formats, std::string token)
      : transport_(std::move(transport)), formats_(formats), token_(std::move(token)) {}

  void SetTransport(std::shared_ptr<Transport> transport) override {
    transport_ = std::move(transport);
  }

  const std::shared_ptr<Transport>& transport() const { return transport_; }
  const Formats& formats() const { return formats_; }
  const std::string& token() const { return token_; }

 private:
  std::shared_ptr<Transport> transport_;
  Formats formats_;
  std::string token_;
};

std::shared_ptr<ClientService> New(std::shared_ptr<Transport> transport, Formats formats,
                                   std::string token);

}  // namespace jovix::operations
