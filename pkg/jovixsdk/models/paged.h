// The paged list bodies of the typed API: the paging state with the page's
// items as untyped JSON, joined with the same items as typed records. Both
// halves read the "data" key, so a body read from an answer holds the items
// twice and writes "data" twice, untyped first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/jovixsdk/models/users.h"
#include "pkg/jovixsdk/models/workspaces.h"
#include "platform/errors/errors.h"
#include "platform/json/record.h"

namespace jovix::models {

namespace json = platform::json;

struct Cursor {
  std::string after;
  std::string before;

  static constexpr auto Describe() {
    return json::Fields(json::Field("After", "after", &Cursor::after).OmitEmpty(),
                        json::Field("Before", "before", &Cursor::before).OmitEmpty());
  }
};

struct Pager {
  std::optional<Cursor> cursor;
  std::string next;
  std::string previous;
  int64_t total = 0;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Cursor", "cursor", &Pager::cursor).OmitEmpty(),
                        json::Field("Next", "next", &Pager::next).OmitEmpty(),
                        json::Field("Previous", "previous", &Pager::previous).OmitEmpty(),
                        json::Field("Total", "total", &Pager::total).OmitEmpty());
  }
};

struct PagedResponse {
  json::Value data;
  std::optional<Pager> pager;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Data", "data", &PagedResponse::data).OmitEmpty(),
                        json::Field("Pager", "pager", &PagedResponse::pager).OmitEmpty());
  }
};

// A paged body: the untyped half and the typed half, each read from the whole
// object and written one after the other into a single object.

struct GetImageWorkspacesOKBodyAllOf1 {
  json::List<std::optional<Workspace>> data;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Data", "data", &GetImageWorkspacesOKBodyAllOf1::data));
  }
};

struct GetImageWorkspacesOKBody {
  PagedResponse paged_response;
  GetImageWorkspacesOKBodyAllOf1 all_of1;

  Error UnmarshalJSON(std::string_view text);
  Result<std::string> MarshalJSON() const;

  static constexpr auto Describe() {
    return json::Fields(
        json::Embed("PagedResponse", &GetImageWorkspacesOKBody::paged_response),
        json::Embed("GetImageWorkspacesOKBodyAllOf1", &GetImageWorkspacesOKBody::all_of1));
  }
};

struct GetWorkspacesOKBodyAllOf1 {
  json::List<std::optional<Workspace>> data;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Data", "data", &GetWorkspacesOKBodyAllOf1::data));
  }
};

struct GetWorkspacesOKBody {
  PagedResponse paged_response;
  GetWorkspacesOKBodyAllOf1 all_of1;

  Error UnmarshalJSON(std::string_view text);
  Result<std::string> MarshalJSON() const;

  static constexpr auto Describe() {
    return json::Fields(json::Embed("PagedResponse", &GetWorkspacesOKBody::paged_response),
                        json::Embed("GetWorkspacesOKBodyAllOf1", &GetWorkspacesOKBody::all_of1));
  }
};

struct ListUsersOKBodyAllOf1 {
  json::List<std::optional<User>> data;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Data", "data", &ListUsersOKBodyAllOf1::data));
  }
};

struct ListUsersOKBody {
  PagedResponse paged_response;
  ListUsersOKBodyAllOf1 all_of1;

  Error UnmarshalJSON(std::string_view text);
  Result<std::string> MarshalJSON() const;

  static constexpr auto Describe() {
    return json::Fields(json::Embed("PagedResponse", &ListUsersOKBody::paged_response),
                        json::Embed("ListUsersOKBodyAllOf1", &ListUsersOKBody::all_of1));
  }
};

}  // namespace jovix::models

namespace jovix::platform::json {

namespace internal {
template <class Body>
struct PagedBodyCodec {
  using AllOf1 = decltype(Body::all_of1);

  static void Write(Writer& w, const Body& b) {
    w.BeginObject();
    WriteFields(w, b);
    w.EndObject();
  }
  static void WriteFields(Writer& w, const Body& b) {
    Codec<models::PagedResponse>::WriteFields(w, b.paged_response);
    Codec<AllOf1>::WriteFields(w, b.all_of1);
  }
  // Each half is read afresh from the whole value's text and replaces its
  // part only once it has read cleanly.
  static Error Decode(Reader& r, Body& out, DecodeContext& ctx) {
    std::string_view text;
    if (Error err = r.Capture(text); !err.ok()) return err;
    models::PagedResponse paged;
    if (Error err = ReadHalf(text, paged, ctx); !err.ok()) return err;
    out.paged_response = std::move(paged);
    AllOf1 typed;
    if (Error err = ReadHalf(text, typed, ctx); !err.ok()) return err;
    out.all_of1 = std::move(typed);
    return {};
  }

  template <class Half>
  static Error ReadHalf(std::string_view text, Half& out, DecodeContext& ctx) {
    Reader half(text, Reader::Mode::kWhole);
    return internal::DecodeNext(half, out, ctx);
  }
};
}  // namespace internal

template <>
struct Codec<models::GetImageWorkspacesOKBody>
    : internal::PagedBodyCodec<models::GetImageWorkspacesOKBody> {
  static std::string_view Name() { return "GetImageWorkspacesOKBody"; }
};
template <>
struct Codec<models::GetWorkspacesOKBody> : internal::PagedBodyCodec<models::GetWorkspacesOKBody> {
  static std::string_view Name() { return "GetWorkspacesOKBody"; }
};
template <>
struct Codec<models::ListUsersOKBody> : internal::PagedBodyCodec<models::ListUsersOKBody> {
  static std::string_view Name() { return "ListUsersOKBody"; }
};

}  // namespace jovix::platform::json
