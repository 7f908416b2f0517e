// Host name lookup that a Context can cut short. Lookups run on a small pool
// of worker threads (getaddrinfo cannot be interrupted); an abandoned lookup
// finishes in the background and its result is dropped. The pool's threads
// are joined when the process exits.
#pragma once

#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::platform::http::internal {

// The addresses of host (a name or a literal address) with port; errors read
// "lookup HOST: no such host".
Result<std::vector<boost::asio::ip::tcp::endpoint>> Resolve(const Context& ctx,
                                                            const std::string& host,
                                                            const std::string& port);

}  // namespace jovix::platform::http::internal
