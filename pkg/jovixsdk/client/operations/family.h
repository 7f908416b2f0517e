// The template every typed operation follows: a parameter record described
// once (where each field goes on the wire), response records named after the
// operation and status, a reader that maps status codes to them, and the call
// that builds the descriptor, applies the options and submits it.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/runtime.h"
#include "platform/errors/errors.h"
#include "platform/json/format.h"
#include "platform/json/parse.h"
#include "platform/json/record.h"
#include "platform/json/value.h"

namespace jovix::operations {

// The lower camel case of an identifier ("delete-api-key" -> "deleteApiKey").
std::string ResponseName(std::string_view id);

// ---- parameter records ------------------------------------------------------

// A raw request body: text or bytes sent as they are, or a stream copied.
using RawBody =
    std::variant<std::string, std::vector<uint8_t>, std::shared_ptr<platform::http::BodySource>>;

enum class In { kPath, kQuery, kHeader, kBody };

template <In Where, class C, class M>
struct ParamDesc {
  static constexpr In kIn = Where;
  std::string_view name;
  M C::*member;
};

template <class C, class M>
constexpr ParamDesc<In::kPath, C, M> PathParam(std::string_view name, M C::*m) {
  static_assert(std::is_same_v<M, std::string>);
  return {name, m};
}
// A text (sent when non-empty) or an optional text, integer or flag.
template <class C, class M>
constexpr ParamDesc<In::kQuery, C, M> QueryParam(std::string_view name, M C::*m) {
  return {name, m};
}
template <class C, class M>
constexpr ParamDesc<In::kHeader, C, M> HeaderParam(std::string_view name, M C::*m) {
  static_assert(std::is_same_v<M, std::optional<std::string>>);
  return {name, m};
}
// An optional request record (sent as JSON) or an optional RawBody.
template <class C, class M>
constexpr ParamDesc<In::kBody, C, M> BodyParam(M C::*m) {
  return {"body", m};
}
template <class... P>
constexpr std::tuple<P...> Params(P... p) {
  return std::tuple<P...>(p...);
}

namespace internal {

template <class M>
void WriteQuery(ClientRequest& r, std::string_view name, const M& v) {
  if constexpr (std::is_same_v<M, std::string>) {
    if (!v.empty()) r.query.Set(name, v);
  } else if constexpr (std::is_same_v<M, std::optional<std::string>>) {
    if (v && !v->empty()) r.query.Set(name, *v);
  } else if constexpr (std::is_same_v<M, std::optional<int64_t>>) {
    if (v) r.query.Set(name, std::to_string(*v));
  } else {
    static_assert(std::is_same_v<M, std::optional<bool>>, "unsupported query parameter kind");
    if (v) r.query.Set(name, *v ? "true" : "false");
  }
}

template <class M>
void WriteBody(ClientRequest& r, const M& v) {
  if (!v) return;
  if constexpr (std::is_same_v<M, std::optional<RawBody>>) {
    std::visit(
        [&](const auto& b) {
          using B = std::decay_t<decltype(b)>;
          if constexpr (std::is_same_v<B, std::string>) {
            r.body = b;
          } else if constexpr (std::is_same_v<B, std::vector<uint8_t>>) {
            r.body = std::string(b.begin(), b.end());
          } else {
            r.body_stream = b;
          }
        },
        *v);
  } else {
    r.body_json = [rec = *v](const platform::json::WriteOptions& opts) {
      return platform::json::Marshal(rec, opts);
    };
  }
}

}  // namespace internal

// Writes every field of a parameter record in its order: a path field always,
// a query field when set (a text only when non-empty), the header when set
// (also when empty), the body when set. The registry is not used.
template <class P>
Error WriteToRequest(const P& params, ClientRequest& r, const Formats&) {
  r.timeout = kDefaultTimeout;
  std::apply(
      [&](const auto&... f) {
        (
            [&](const auto& field) {
              using F = std::decay_t<decltype(field)>;
              const auto& v = params.*(field.member);
              if constexpr (F::kIn == In::kPath) {
                r.SetPathParam(std::string(field.name), v);
              } else if constexpr (F::kIn == In::kQuery) {
                internal::WriteQuery(r, field.name, v);
              } else if constexpr (F::kIn == In::kHeader) {
                if (v) r.headers.Set(field.name, *v);
              } else {
                internal::WriteBody(r, v);
              }
            }(f),
            ...);
      },
      P::Describe());
  return {};
}

// ---- response records -------------------------------------------------------

namespace internal {

constexpr std::string_view StatusSuffix(int code) {
  switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 412: return "PreconditionFailed";
    default: return "Status";
  }
}

template <class T>
struct IsOptionalRecord : std::false_type {};
template <class T>
requires platform::json::Record<T>
struct IsOptionalRecord<std::optional<T>> : std::true_type {
};

template <class T>
class TargetOf : public DecodeTarget {
 public:
  explicit TargetOf(T& out) : out_(out) {}
  Error FromJSON(std::string_view body) override {
    auto n = platform::json::DecodeFirst(body, out_);
    return n.ok() ? Error{} : n.error();
  }
  Error FromText(std::string_view body) override {
    if constexpr (std::is_same_v<T, std::string>) {
      out_ = std::string(body);
      return {};
    } else {
      return platform::errors::New(std::string(platform::json::CodecName<T>()) +
                                   " cannot be read from a text body");
    }
  }

 private:
  T& out_;
};

// %+v of a payload: a record reference as &{Name:value ...}.
template <class P>
std::string PayloadText(const P& p) {
  if constexpr (IsOptionalRecord<P>::value) {
    return p ? "&" + platform::json::FormatDetailed(*p) : std::string("<nil>");
  } else {
    return platform::json::FormatDetailed(p);
  }
}

}  // namespace internal

// One declared response of an operation: its status code and payload.
template <const OperationInfo& Op, int Code, class P>
struct Response {
  // "[PATCH /v0/users/{id}/activate][200] activateUserOK  &{...}"
  std::string Error() const {
    return "[" + std::string(Op.Method) + " " + std::string(Op.Path) + "][" + std::to_string(Code) +
           "] " + ResponseName(Op.ID) + std::string(internal::StatusSuffix(Code)) + "  " +
           internal::PayloadText(Payload);
  }

  // Parses the body into the payload; an empty body leaves it empty.
  platform::errors::Error readResponse(const ClientResponse& resp, const Consumer& consumer,
                                       const Formats&) {
    platform::errors::Error err;
    if constexpr (internal::IsOptionalRecord<P>::value) {
      Payload.emplace();
      internal::TargetOf<typename P::value_type> target(*Payload);
      err = consumer.Consume(resp.body, target);
    } else {
      internal::TargetOf<P> target(Payload);
      err = consumer.Consume(resp.body, target);
    }
    if (!err.ok() && !platform::errors::Is(err, platform::json::EndOfInput())) return err;
    return {};
  }

  static constexpr int kCode = Code;
  static constexpr bool kIsError = false;
  P Payload{};
};

// A declared response that the reader hands back as the call's error.
template <const OperationInfo& Op, int Code, class P>
struct ErrorResponse : Response<Op, Code, P>, platform::errors::Payload {
  using Response<Op, Code, P>::Payload;
  std::string text() const override { return this->Error(); }
  static constexpr bool kIsError = true;
};

// Maps the declared status codes to their records; any other code is the
// runtime's APIError.
template <class... R>
struct Reader {
  Formats formats;

  Result<std::any> ReadResponse(const ClientResponse& resp, const Consumer& consumer) const {
    std::optional<Result<std::any>> out;
    (
        [&] {
          if (out || resp.code != R::kCode) return;
          R rec;
          if (platform::errors::Error err = rec.readResponse(resp, consumer, formats); !err.ok()) {
            out.emplace(err);
          } else if constexpr (R::kIsError) {
            out.emplace(platform::errors::Make<R>(std::move(rec)));
          } else {
            out.emplace(std::any(std::move(rec)));
          }
        }(),
        ...);
    if (out) return std::move(*out);
    return platform::errors::Make<APIError>(
        "response status code does not match any response statuses defined for this endpoint "
        "in the swagger spec",
        resp);
  }
};

// ---- the call ---------------------------------------------------------------

namespace internal {

template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

std::string TypeNameOf(const std::any& v);
Error UnexpectedSuccess(std::string_view id, const std::any& got);

template <class S>
std::optional<S> Extract(std::any& got) {
  if constexpr (IsVariant<S>::value) {
    std::optional<S> out;
    [&]<class... T>(std::variant<T...>*) {
      ((!out && got.type() == typeid(T) ? (out.emplace(std::any_cast<T>(std::move(got))), 0) : 0),
       ...);
    }(static_cast<S*>(nullptr));
    return out;
  } else {
    if (got.type() != typeid(S)) return std::nullopt;
    return std::any_cast<S>(std::move(got));
  }
}

}  // namespace internal

// Everything a call needs from its client.
struct CallSite {
  Transport* transport;
  const Formats& formats;
  const std::string& token;
};

namespace internal {

using ParamsWriter = std::function<Error(ClientRequest&, const Formats&)>;
using ResponseReader = std::function<Result<std::any>(const ClientResponse&, const Formats&)>;

// What every call does whatever its operation: the descriptor's fixed
// fields, the parameter writer and reader, the Session-Token header, the
// caller's context, the options in order, then the submission.
Result<std::any> Submit(const CallSite& site, const OperationInfo& op, CallContext ctx,
                        ParamsWriter params, ResponseReader reader,
                        const std::vector<ClientOption>& opts);

}  // namespace internal

// One operation call: a zero parameter record when none is given, then the
// submission. Success is one of the declared success records (for several, a
// variant of them).
template <class Success, class ReaderT, class P>
Result<Success> Call(const CallSite& site, const OperationInfo& op, CallContext ctx,
                     const P* params, const std::vector<ClientOption>& opts) {
  auto got = internal::Submit(
      site, op, std::move(ctx),
      [p = params ? *params : P{}](ClientRequest& r, const Formats& f) {
        return WriteToRequest(p, r, f);
      },
      [reader = ReaderT{site.formats}](const ClientResponse& r, const Formats&) {
        return reader.ReadResponse(r, r.parser());
      },
      opts);
  if (!got.ok()) return got.error();
  if (auto s = internal::Extract<Success>(*got)) return std::move(*s);
  return internal::UnexpectedSuccess(internal::IsVariant<Success>::value ? "operations" : op.ID,
                                     *got);
}

}  // namespace jovix::operations
