/*
 * Implements the client's methods for images and image tags as thin forwarders to the shared Call
 * template. Each method fixes four things for its operation: the success type inside the returned
 * Result, the reader type, the k-constant naming the operation, and the parameter record it
 * accepts. No method inspects its arguments or handles an outcome itself, so what Call returns,
 * success or failure, goes straight back to the caller. The four pieces have to belong to the same
 * operation, which matters most when a method is copied to add a new one.
 */
#include "pkg/jovixsdk/client/operations/images.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<DeleteImageOK> Client::DeleteImage(CallContext ctx, const DeleteImageParams* params,
                                          const std::vector<ClientOption>& opts) {
  // The context arrives by value and is moved on, which spares a second copy; ctx must not be read
  // after this point. The record stays a pointer and the options a reference, so neither is copied
  // here.
  return Call<DeleteImageOK, DeleteImageReader>(site(), kDeleteImage, std::move(ctx), params, opts);
}

Result<DeleteImageTagOK> Client::DeleteImageTag(CallContext ctx, const DeleteImageTagParams* params,
                                                const std::vector<ClientOption>& opts) {
  return Call<DeleteImageTagOK, DeleteImageTagReader>(site(), kDeleteImageTag, std::move(ctx),
                                                      params, opts);
}

Result<GetImageOK> Client::GetImage(CallContext ctx, const GetImageParams* params,
                                    const std::vector<ClientOption>& opts) {
  return Call<GetImageOK, GetImageReader>(site(), kGetImage, std::move(ctx), params, opts);
}

Result<GetImageRegistryTagsOK> Client::GetImageRegistryTags(
    CallContext ctx, const GetImageRegistryTagsParams* params,
    const std::vector<ClientOption>& opts) {
  // Takes the same kind of ID as GetImageTags but asks a different route, and has its own success
  // type, so the two results are not interchangeable.
  return Call<GetImageRegistryTagsOK, GetImageRegistryTagsReader>(site(), kGetImageRegistryTags,
                                                                  std::move(ctx), params, opts);
}

Result<GetImageTagOK> Client::GetImageTag(CallContext ctx, const GetImageTagParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<GetImageTagOK, GetImageTagReader>(site(), kGetImageTag, std::move(ctx), params, opts);
}

Result<GetImageTagsOK> Client::GetImageTags(CallContext ctx, const GetImageTagsParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetImageTagsOK, GetImageTagsReader>(site(), kGetImageTags, std::move(ctx), params,
                                                  opts);
}

Result<GetImageWorkspacesOK> Client::GetImageWorkspaces(CallContext ctx,
                                                        const GetImageWorkspacesParams* params,
                                                        const std::vector<ClientOption>& opts) {
  // Makes a single Call and does not loop over pages. A caller who wants more workspaces calls
  // again with other After, Before or Limit values in the record.
  return Call<GetImageWorkspacesOK, GetImageWorkspacesReader>(site(), kGetImageWorkspaces,
                                                              std::move(ctx), params, opts);
}

Result<ImportImageTagOK> Client::ImportImageTag(CallContext ctx, const ImportImageTagParams* params,
                                                const std::vector<ClientOption>& opts) {
  // The success type is an OK although the request is a POST, while ImportOrgImage yields a
  // Created; the type goes with the operation, not with the HTTP verb.
  return Call<ImportImageTagOK, ImportImageTagReader>(site(), kImportImageTag, std::move(ctx),
                                                      params, opts);
}

Result<ImportOrgImageCreated> Client::ImportOrgImage(CallContext ctx,
                                                     const ImportOrgImageParams* params,
                                                     const std::vector<ClientOption>& opts) {
  return Call<ImportOrgImageCreated, ImportOrgImageReader>(site(), kImportOrgImage, std::move(ctx),
                                                           params, opts);
}

Result<ListAllOrgImagesOK> Client::ListAllOrgImages(CallContext ctx,
                                                    const ListAllOrgImagesParams* params,
                                                    const std::vector<ClientOption>& opts) {
  return Call<ListAllOrgImagesOK, ListAllOrgImagesReader>(site(), kListAllOrgImages, std::move(ctx),
                                                          params, opts);
}

Result<PatchImageOK> Client::PatchImage(CallContext ctx, const PatchImageParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<PatchImageOK, PatchImageReader>(site(), kPatchImage, std::move(ctx), params, opts);
}

Result<RefreshImageTagOK> Client::RefreshImageTag(CallContext ctx,
                                                  const RefreshImageTagParams* params,
                                                  const std::vector<ClientOption>& opts) {
  // The record holds no tag, so a caller cannot pick a single one here despite the method's name.
  return Call<RefreshImageTagOK, RefreshImageTagReader>(site(), kRefreshImageTag, std::move(ctx),
                                                        params, opts);
}

}  // namespace jovix::operations
