/*
 * Gathers the client's connection state into the CallSite that operation methods hand to Call, and
 * creates clients behind the ClientService interface.
 */
#include "pkg/jovixsdk/client/operations/client.h"

#include "pkg/jovixsdk/client/operations/family.h"

namespace jovix::operations {

// The CallSite gets a raw transport pointer, so it does not keep the transport alive; transport_
// must hold it until the call ends.
CallSite Client::site() const { return CallSite{transport_.get(), formats_, token_}; }

std::shared_ptr<ClientService> New(std::shared_ptr<Transport> transport, Formats formats,
                                   std::string token) {
  return std::make_shared<Client>(std::move(transport), formats, std::move(token));
}

}  // namespace jovix::operations
