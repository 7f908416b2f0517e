// What one request may adjust: another base URL, the whole query, the
// starting header set, or a body stream in place of the JSON body. Options
// are applied in order to a fresh requestOptions, the last one winning.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/http/client.h"
#include "platform/http/headers.h"
#include "platform/url/url.h"

namespace jovix::legacy {

struct requestOptions {
  std::optional<platform::url::URL> BaseURLOverride;
  std::optional<platform::url::Values> Query;
  std::optional<platform::http::Headers> Headers;
  std::shared_ptr<platform::http::BodySource> Reader;
};

using requestOption = std::function<void(requestOptions&)>;
using requestOptionList = std::vector<requestOption>;

requestOption withBaseURLOverride(platform::url::URL u);
// The query is written with keys in ascending byte order.
requestOption withQueryParams(platform::url::Values q);
requestOption withHeaders(platform::http::Headers h);
requestOption withBody(std::shared_ptr<platform::http::BodySource> body);

requestOptions applyOptions(const requestOptionList& opts);

}  // namespace jovix::legacy
