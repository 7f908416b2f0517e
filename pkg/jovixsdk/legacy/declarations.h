// The names of the legacy client's records, declared without their
// definitions so that the client interface stays cheap to include. The
// records are defined in the records_*.h headers; a file that builds, reads
// or passes on a record's fields includes the header that defines it.
#pragma once

#include <string>

namespace jovix::platform::json {
class Value;
struct RawMessage;
}  // namespace jovix::platform::json

namespace jovix::platform::url {
class URL;
}  // namespace jovix::platform::url

namespace jovix::platform::websocket {
class Conn;
}  // namespace jovix::platform::websocket

namespace jovix::wsep {
class Execer;
}  // namespace jovix::wsep

namespace jovix::legacy {

// build_log.h
class BuildLogFollower;

// records_devurls.h
struct CreateDevURLReq;
struct DevURL;
using PutDevURLReq = CreateDevURLReq;

// records_images.h
struct CreateImageTagReq;
struct Image;
struct ImageTag;
struct ImportImageReq;
struct Registry;
struct UpdateImageReq;
struct UpdateRegistryReq;

// records_providers.h
struct GenericProvider;
struct WorkspaceProviders;

// records_satellites.h
struct CreateSatelliteReq;
struct Satellite;

// records_siteconfig.h
struct ConfigAuth;
struct ConfigDevURLAccess;
struct ConfigDormancy;
struct ConfigExtensionMarketplace;
struct ConfigOAuth;
struct ConfigSSHSettings;
struct ConfigWorkspaces;

// records_templates.h
struct ParseTemplateRequest;
struct SetPolicyTemplateResponse;
struct TemplateVersion;
using TemplateScope = std::string;

// records_tokens.h
struct APIToken;
struct CreateAPITokenReq;

// records_users.h
struct CreateOrganizationReq;
struct CreateUserReq;
struct Organization;
struct OrganizationUser;
struct SSHKey;
struct UpdateOrganizationReq;
struct UpdateUserReq;

// records_workspaces.h
struct CreateWorkspaceRequest;
struct UpdateWorkspaceReq;
struct Workspace;

// tavpack_download.h
struct TavpackDownload;

// users.h
struct User;

}  // namespace jovix::legacy
