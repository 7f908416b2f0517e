// The parameter records of the typed operations of images and their tags, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/images.h"
#include "pkg/jovixsdk/models/paged.h"
#include "pkg/jovixsdk/models/users.h"

namespace jovix::operations {

// DELETE /v0/images/{id}
struct DeleteImageParams {
  // Each record holds the inputs of one operation as plain fields, and its static Describe pairs
  // those fields with a place in the request: path, query, header or body. The pairing uses
  // pointers to members, so the list exists without a record and is applied to whichever one the
  // caller passes. A std::optional field can be left unset, while a plain string has no unset
  // state and is just empty. A field has to be listed in Describe to reach the request.
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteImageParams::ID)); }
};

// DELETE /v0/images/{id}/tags/{tag}
struct DeleteImageTagParams {
  std::string ID;
  std::string Tag;
  static constexpr auto Describe() {
    // The names must match the placeholders in "/v0/images/{id}/tags/{tag}". Each value is escaped
    // as one segment, so the tag "v1%" is sent as "v1%25".
    return Params(PathParam("id", &DeleteImageTagParams::ID),
                  PathParam("tag", &DeleteImageTagParams::Tag));
  }
};

// GET /v0/images/{id}
struct GetImageParams {
  std::string ID;
  // Three states: unset leaves the key out, while false and true are both sent, as in
  // "user_ids=false".
  std::optional<bool> UserIds;
  std::optional<bool> Workspaces;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetImageParams::ID),
                  QueryParam("user_ids", &GetImageParams::UserIds),
                  QueryParam("workspaces", &GetImageParams::Workspaces));
  }
};

// GET /v0/images/{id}/registry-tags
struct GetImageRegistryTagsParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetImageRegistryTagsParams::ID));
  }
};

// GET /v0/images/{id}/tags/{tag}
struct GetImageTagParams {
  std::string ID;
  std::string Tag;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetImageTagParams::ID),
                  PathParam("tag", &GetImageTagParams::Tag));
  }
};

// GET /v0/images/{id}/tags
struct GetImageTagsParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetImageTagsParams::ID)); }
};

// GET /v0/images/{id}/workspaces
struct GetImageWorkspacesParams {
  // Set but empty text is left out of the query, the same as unset.
  std::optional<std::string> After;
  std::optional<std::string> Before;
  std::string ID;
  // Zero is a value like any other: once set it is sent as "limit=0".
  std::optional<int64_t> Limit;
  static constexpr auto Describe() {
    return Params(QueryParam("after", &GetImageWorkspacesParams::After),
                  QueryParam("before", &GetImageWorkspacesParams::Before),
                  PathParam("id", &GetImageWorkspacesParams::ID),
                  QueryParam("limit", &GetImageWorkspacesParams::Limit));
  }
};

// POST /v0/images/{id}/tags
struct ImportImageTagParams {
  std::optional<models::ImportImageTagRequest> Body;
  std::string ID;
  static constexpr auto Describe() {
    // A body has no wire name, so the field may be called Body here and Request in other records
    // without any effect on the request.
    return Params(BodyParam(&ImportImageTagParams::Body),
                  PathParam("id", &ImportImageTagParams::ID));
  }
};

// POST /v0/images
struct ImportOrgImageParams {
  // Sent whenever it is set, even to empty text, in contrast to optional query text.
  std::optional<std::string> XJovixAmplitude;
  std::optional<models::ImportImageRequest> Request;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &ImportOrgImageParams::XJovixAmplitude),
                  BodyParam(&ImportOrgImageParams::Request));
  }
};

// GET /v0/images
struct ListAllOrgImagesParams {
  // A plain string, so it cannot be unset. When empty, "org" is left out and the call goes ahead
  // without it.
  std::string Org;
  std::optional<bool> UserIds;
  std::optional<bool> Workspaces;
  static constexpr auto Describe() {
    return Params(QueryParam("org", &ListAllOrgImagesParams::Org),
                  QueryParam("user_ids", &ListAllOrgImagesParams::UserIds),
                  QueryParam("workspaces", &ListAllOrgImagesParams::Workspaces));
  }
};

// PATCH /v0/images/{id}
struct PatchImageParams {
  std::string ID;
  std::optional<models::UpdateImageRequest> Request;
  std::optional<bool> UserIds;
  std::optional<bool> Workspaces;
  static constexpr auto Describe() {
    // One record can feed several parts of the request; the kind of each entry, not its position,
    // decides where the value goes.
    return Params(PathParam("id", &PatchImageParams::ID), BodyParam(&PatchImageParams::Request),
                  QueryParam("user_ids", &PatchImageParams::UserIds),
                  QueryParam("workspaces", &PatchImageParams::Workspaces));
  }
};

// POST /v0/images/{id}/update
struct RefreshImageTagParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &RefreshImageTagParams::ID)); }
};

}  // namespace jovix::operations
