/*
 * Turns each argument into a closure that owns it and, when run, assigns it to one member of
 * requestOptions; applyOptions runs a list of such closures over a default value and returns the
 * result.
 */
#include "pkg/jovixsdk/legacy/request_options.h"

namespace jovix::legacy {

requestOption withBaseURLOverride(platform::url::URL u) {
  return [u = std::move(u)](requestOptions& o) { o.BaseURLOverride = u; };
}

requestOption withQueryParams(platform::url::Values q) {
  return [q = std::move(q)](requestOptions& o) { o.Query = q; };
}

requestOption withHeaders(platform::http::Headers h) {
  return [h = std::move(h)](requestOptions& o) { o.Headers = h; };
}

// The stream is shared, not copied: applying the option twice gives both results the same body.
requestOption withBody(std::shared_ptr<platform::http::BodySource> body) {
  return [body = std::move(body)](requestOptions& o) { o.Reader = body; };
}

requestOptions applyOptions(const requestOptionList& opts) {
  requestOptions o;
  for (const auto& opt : opts) {
    // Calling an empty std::function would throw, so empty entries are skipped.
    if (opt) opt(o);
  }
  return o;
}

}  // namespace jovix::legacy
