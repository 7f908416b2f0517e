#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

std::shared_ptr<ClientService> New(std::shared_ptr<Transport> transport, Formats formats,
                                   std::string token) {
  return std::make_shared<Client>(std::move(transport), formats, std::move(token));
}

}  // namespace jovix::operations
