// Typed operations of images and their tags: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kDeleteImage{"delete-image", "DELETE", "/v0/images/{id}"};
struct DeleteImageParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &DeleteImageParams::ID)); }
};
using DeleteImageOK = Response<kDeleteImage, 200, std::optional<models::SuccessMsg>>;
using DeleteImageReader = Reader<DeleteImageOK>;

inline constexpr OperationInfo kDeleteImageTag{"delete-image-tag", "DELETE",
                                               "/v0/images/{id}/tags/{tag}"};
struct DeleteImageTagParams {
  std::string ID;
  std::string Tag;
  static constexpr auto Describe() {
    return Params(PathParam("id", &DeleteImageTagParams::ID),
                  PathParam("tag", &DeleteImageTagParams::Tag));
  }
};
using DeleteImageTagOK = Response<kDeleteImageTag, 200, std::optional<models::SuccessMsg>>;
using DeleteImageTagReader = Reader<DeleteImageTagOK>;

inline constexpr OperationInfo kGetImage{"get-image", "GET", "/v0/images/{id}"};
struct GetImageParams {
  std::string ID;
  std::optional<bool> UserIds;
  std::optional<bool> Workspaces;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetImageParams::ID),
                  QueryParam("user_ids", &GetImageParams::UserIds),
                  QueryParam("workspaces", &GetImageParams::Workspaces));
  }
};
using GetImageOK = Response<kGetImage, 200, std::optional<models::Image>>;
using GetImageReader = Reader<GetImageOK>;

inline constexpr OperationInfo kGetImageRegistryTags{"get-image-registry-tags", "GET",
                                                     "/v0/images/{id}/registry-tags"};
struct GetImageRegistryTagsParams {
  std::string ID;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetImageRegistryTagsParams::ID));
  }
};
using GetImageRegistryTagsOK = Response<kGetImageRegistryTags, 200, std::vector<std::string>>;
using GetImageRegistryTagsReader = Reader<GetImageRegistryTagsOK>;

inline constexpr OperationInfo kGetImageTag{"get-image-tag", "GET", "/v0/images/{id}/tags/{tag}"};
struct GetImageTagParams {
  std::string ID;
  std::string Tag;
  static constexpr auto Describe() {
    return Params(PathParam("id", &GetImageTagParams::ID),
                  PathParam("tag", &GetImageTagParams::Tag));
  }
};
using GetImageTagOK = Response<kGetImageTag, 200, std::optional<models::ImageTag>>;
using GetImageTagReader = Reader<GetImageTagOK>;

inline constexpr OperationInfo kGetImageTags{"get-image-tags", "GET", "/v0/images/{id}/tags"};
struct GetImageTagsParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &GetImageTagsParams::ID)); }
};
using GetImageTagsOK = Response<kGetImageTags, 200, std::vector<std::optional<models::ImageTag>>>;
using GetImageTagsReader = Reader<GetImageTagsOK>;

inline constexpr OperationInfo kGetImageWorkspaces{"get-image-workspaces", "GET",
                                                   "/v0/images/{id}/workspaces"};
struct GetImageWorkspacesParams {
  std::optional<std::string> After;
  std::optional<std::string> Before;
  std::string ID;
  std::optional<int64_t> Limit;
  static constexpr auto Describe() {
    return Params(QueryParam("after", &GetImageWorkspacesParams::After),
                  QueryParam("before", &GetImageWorkspacesParams::Before),
                  PathParam("id", &GetImageWorkspacesParams::ID),
                  QueryParam("limit", &GetImageWorkspacesParams::Limit));
  }
};
using GetImageWorkspacesOK =
    Response<kGetImageWorkspaces, 200, std::optional<models::GetImageWorkspacesOKBody>>;
using GetImageWorkspacesReader = Reader<GetImageWorkspacesOK>;

inline constexpr OperationInfo kImportImageTag{"import-image-tag", "POST", "/v0/images/{id}/tags"};
struct ImportImageTagParams {
  std::optional<models::ImportImageTagRequest> Body;
  std::string ID;
  static constexpr auto Describe() {
    return Params(BodyParam(&ImportImageTagParams::Body),
                  PathParam("id", &ImportImageTagParams::ID));
  }
};
using ImportImageTagOK = Response<kImportImageTag, 200, std::optional<models::ImageTag>>;
using ImportImageTagReader = Reader<ImportImageTagOK>;

inline constexpr OperationInfo kImportOrgImage{"import-org-image", "POST", "/v0/images"};
struct ImportOrgImageParams {
  std::optional<std::string> XJovixAmplitude;
  std::optional<models::ImportImageRequest> Request;
  static constexpr auto Describe() {
    return Params(HeaderParam("X-Jovix-Amplitude", &ImportOrgImageParams::XJovixAmplitude),
                  BodyParam(&ImportOrgImageParams::Request));
  }
};
using ImportOrgImageCreated = Response<kImportOrgImage, 201, std::optional<models::Image>>;
using ImportOrgImageReader = Reader<ImportOrgImageCreated>;

inline constexpr OperationInfo kListAllOrgImages{"list-all-org-images", "GET", "/v0/images"};
struct ListAllOrgImagesParams {
  std::string Org;
  std::optional<bool> UserIds;
  std::optional<bool> Workspaces;
  static constexpr auto Describe() {
    return Params(QueryParam("org", &ListAllOrgImagesParams::Org),
                  QueryParam("user_ids", &ListAllOrgImagesParams::UserIds),
                  QueryParam("workspaces", &ListAllOrgImagesParams::Workspaces));
  }
};
using ListAllOrgImagesOK =
    Response<kListAllOrgImages, 200, std::vector<std::optional<models::Image>>>;
using ListAllOrgImagesReader = Reader<ListAllOrgImagesOK>;

inline constexpr OperationInfo kPatchImage{"patch-image", "PATCH", "/v0/images/{id}"};
struct PatchImageParams {
  std::string ID;
  std::optional<models::UpdateImageRequest> Request;
  std::optional<bool> UserIds;
  std::optional<bool> Workspaces;
  static constexpr auto Describe() {
    return Params(PathParam("id", &PatchImageParams::ID), BodyParam(&PatchImageParams::Request),
                  QueryParam("user_ids", &PatchImageParams::UserIds),
                  QueryParam("workspaces", &PatchImageParams::Workspaces));
  }
};
using PatchImageOK = Response<kPatchImage, 200, std::optional<models::Image>>;
using PatchImageReader = Reader<PatchImageOK>;

inline constexpr OperationInfo kRefreshImageTag{"refresh-image-tag", "POST",
                                                "/v0/images/{id}/update"};
struct RefreshImageTagParams {
  std::string ID;
  static constexpr auto Describe() { return Params(PathParam("id", &RefreshImageTagParams::ID)); }
};
using RefreshImageTagOK = Response<kRefreshImageTag, 200, std::optional<models::SuccessMsg>>;
using RefreshImageTagReader = Reader<RefreshImageTagOK>;

}  // namespace jovix::operations
