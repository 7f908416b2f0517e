// The standard reason phrase of an HTTP status code.
#pragma once

#include <string>

namespace jovix::platform::http {

// "Not Found" for 404; "" for a code without a standard phrase.
std::string StatusText(int code);

}  // namespace jovix::platform::http
