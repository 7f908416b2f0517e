// URL: a parsed absolute or relative URL reference (scheme, user info, host,
// path, query, fragment) with the escaping rules HTTP clients rely on:
// reference resolution, one-segment path escaping, form-encoded queries and a
// redacted form safe for error texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"

namespace jovix::platform::url {

// User name and optional password of a URL's authority.
struct Userinfo {
  std::string username;
  std::optional<std::string> password;

  // The escaped "user[:password]" form.
  std::string String() const;
  bool operator==(const Userinfo&) const = default;
};

class URL {
 public:
  std::string scheme;  // lower case
  std::string opaque;  // for "scheme:opaque" forms without "//"
  std::optional<Userinfo> user;
  std::string host;          // "host" or "host:port" ("[v6]:port")
  std::string path;          // decoded
  std::string raw_path;      // the received escaped path when it differs
                             // from the default escaping, else empty
  bool force_query = false;  // a "?" with an empty query
  std::string raw_query;     // escaped, without "?"
  std::string fragment;      // decoded, without "#"

  // Host without port and brackets; the port text (empty when none).
  std::string Hostname() const;
  std::string Port() const;
  // The escaped path (raw_path when it is a valid encoding of path).
  std::string EscapedPath() const;
  // Path and query as sent in an HTTP request line ("/" when empty).
  std::string RequestURI() const;
  bool IsAbs() const { return !scheme.empty(); }

  // Sets path and raw_path from an escaped path text.
  Error SetEscapedPath(std::string_view escaped);

  std::string String() const;
  // String() with the password, if any, replaced by "xxxxx".
  std::string Redacted() const;

  // Appends an operation path ("/api/v0/users") to the path, after removing
  // exactly one trailing "/" from it; the base's own escaping is kept.
  void AppendPath(std::string_view op_path);

  // Resolves ref against this URL as a base (RFC 3986 section 5.2).
  URL ResolveReference(const URL& ref) const;

  bool operator==(const URL&) const = default;
};

// Parses an absolute or relative URL; a fragment after "#" is kept.
Result<URL> Parse(std::string_view raw);

// Escapes text for use as exactly one path segment ("/" becomes %2F).
std::string PathEscape(std::string_view s);
// Escapes one path segment, refusing "" and the dot segments "." and "..",
// which would change the path's meaning.
Result<std::string> PathSegment(std::string_view s);
// Form encoding of a query key or value (space as "+").
std::string QueryEscape(std::string_view s);
Result<std::string> QueryUnescape(std::string_view s);
Result<std::string> PathUnescape(std::string_view s);

// An ordered multimap of query parameters.
class Values {
 public:
  // Appends value to key's values (key added at the end when new).
  void Add(std::string_view key, std::string_view value);
  // Replaces key's values with the one value.
  void Set(std::string_view key, std::string_view value);
  void Del(std::string_view key);
  bool Has(std::string_view key) const;
  // The first value of key, or "".
  std::string Get(std::string_view key) const;
  const std::vector<std::string>* All(std::string_view key) const;
  bool empty() const { return items_.empty(); }

  // Keys in ascending byte order, each key's values in order, "k=v&k2=v2".
  std::string Encode() const;
  // The same, with keys in insertion order.
  std::string EncodeInOrder() const;

  const std::vector<std::pair<std::string, std::vector<std::string>>>& items() const {
    return items_;
  }

 private:
  std::vector<std::pair<std::string, std::vector<std::string>>> items_;
};

// Parses "a=1&b=2" (also ";"-free form encoding); the first malformed
// escape is reported, well-formed pairs are still returned in values.
Error ParseQuery(std::string_view query, Values& values);

}  // namespace jovix::platform::url
