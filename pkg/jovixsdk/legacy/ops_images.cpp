// Images, their tags, and registries.
#include "pkg/jovixsdk/legacy/ops_helpers.h"
#include "pkg/jovixsdk/legacy/records_images.h"

namespace jovix::legacy {

namespace {

// Builds the option that adds ?org=<org> to a request. The organization travels as a query value,
// so opPath's check for single segments does not apply to it.
requestOption orgQuery(sv org) {
  platform::url::Values q;
  q.Set("org", org);
  return withQueryParams(std::move(q));
}

}  // namespace

// A rejected status comes back wrapped; errors::As<HTTPError> finds the status code, such as 404
// for an unknown id.
Result<Image> DefaultClient::ImageByID(const Context& ctx, sv id) const {
  return getAs<Image>(*this, ctx, opPath("/api/v0/images/{}", {id}));
}

// The pattern has no hole, so building the path cannot fail here; org "default" requests
// /api/v0/images?org=default.
Result<std::vector<Image>> DefaultClient::OrganizationImages(const Context& ctx, sv org) const {
  return getAs<std::vector<Image>>(*this, ctx, opPath("/api/v0/images"), {orgQuery(org)});
}

// Posts to the same path that the listing reads, and returns the image decoded from the answer.
Result<Image> DefaultClient::ImportImage(const Context& ctx, const ImportImageReq& req) const {
  return callFor<Image>(*this, ctx, "POST", opPath("/api/v0/images"), req);
}

// Reports only success or failure; a caller that needs the changed record reads it with ImageByID.
Error DefaultClient::UpdateImage(const Context& ctx, sv image, const UpdateImageReq& req) const {
  return callWith(*this, ctx, "PATCH", opPath("/api/v0/images/{}", {image}), req);
}

// The path alone names the image, so the POST has no body, and no tag list comes back.
Error DefaultClient::UpdateImageTags(const Context& ctx, sv image) const {
  return call(*this, ctx, "POST", opPath("/api/v0/images/{}/tags/update", {image}));
}

Result<std::vector<ImageTag>> DefaultClient::ImageTags(const Context& ctx, sv image) const {
  return getAs<std::vector<ImageTag>>(*this, ctx, opPath("/api/v0/images/{}/tags", {image}));
}

// The tag is a single path segment: "22.04" is accepted, but a tag holding "/" fails before any
// request.
Result<ImageTag> DefaultClient::ImageTagByID(const Context& ctx, sv image, sv tag) const {
  return getAs<ImageTag>(*this, ctx, opPath("/api/v0/images/{}/tags/{}", {image, tag}));
}

Result<ImageTag> DefaultClient::CreateImageTag(const Context& ctx, sv image,
                                               const CreateImageTagReq& req) const {
  return callFor<ImageTag>(*this, ctx, "POST", opPath("/api/v0/images/{}/tags", {image}), req);
}

// The identifiers fill the holes in order; swapping them would still build a well-formed path, but
// one naming the wrong thing.
Error DefaultClient::DeleteImageTag(const Context& ctx, sv image, sv tag) const {
  return call(*this, ctx, "DELETE", opPath("/api/v0/images/{}/tags/{}", {image, tag}));
}

// Narrowed by the same org query as OrganizationImages.
Result<std::vector<Registry>> DefaultClient::Registries(const Context& ctx, sv org) const {
  return getAs<std::vector<Registry>>(*this, ctx, opPath("/api/v0/registries"), {orgQuery(org)});
}

Result<Registry> DefaultClient::RegistryByID(const Context& ctx, sv registry) const {
  return getAs<Registry>(*this, ctx, opPath("/api/v0/registries/{}", {registry}));
}

Error DefaultClient::UpdateRegistry(const Context& ctx, sv registry,
                                    const UpdateRegistryReq& req) const {
  return callWith(*this, ctx, "PATCH", opPath("/api/v0/registries/{}", {registry}), req);
}

Error DefaultClient::DeleteRegistry(const Context& ctx, sv registry) const {
  return call(*this, ctx, "DELETE", opPath("/api/v0/registries/{}", {registry}));
}

}  // namespace jovix::legacy
