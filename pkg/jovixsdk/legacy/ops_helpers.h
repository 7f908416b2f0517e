// The shapes that almost every operation takes: a path with identifiers
// checked as single segments, then a GET into a record, or a call with an
// optional JSON body and an optional decoded answer (all 2xx calls).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "pkg/jovixsdk/legacy/client.h"

namespace jovix::legacy {

// pattern with each "{}" replaced by the next identifier; an identifier that
// is empty, "." or ".." or holds "/" fails before any request is made.
Result<std::string> opPath(std::string_view pattern,
                           std::initializer_list<std::string_view> ids = {});

template <class T>
Result<T> getAs(const DefaultClient& c, const Context& ctx, const Result<std::string>& path,
                const requestOptionList& opts = {}) {
  if (!path.ok()) return path.error();
  T out{};
  if (Error err = c.requestBody(ctx, "GET", *path, nullptr, Into(out), opts); !err.ok()) return err;
  return out;
}

inline Error call(const DefaultClient& c, const Context& ctx, std::string_view method,
                  const Result<std::string>& path) {
  if (!path.ok()) return path.error();
  return c.requestBody(ctx, method, *path);
}

template <class B>
Error callWith(const DefaultClient& c, const Context& ctx, std::string_view method,
               const Result<std::string>& path, const B& body) {
  if (!path.ok()) return path.error();
  return c.requestBody(ctx, method, *path, SendJSON(body));
}

template <class T, class B>
Result<T> callFor(const DefaultClient& c, const Context& ctx, std::string_view method,
                  const Result<std::string>& path, const B& body) {
  if (!path.ok()) return path.error();
  T out{};
  if (Error err = c.requestBody(ctx, method, *path, SendJSON(body), Into(out)); !err.ok())
    return err;
  return out;
}

// The same call without a body but with a decoded answer.
template <class T>
Result<T> callFor(const DefaultClient& c, const Context& ctx, std::string_view method,
                  const Result<std::string>& path) {
  if (!path.ok()) return path.error();
  T out{};
  if (Error err = c.requestBody(ctx, method, *path, nullptr, Into(out)); !err.ok()) return err;
  return out;
}

}  // namespace jovix::legacy
