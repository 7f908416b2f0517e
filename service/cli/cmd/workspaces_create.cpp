#include <fmt/format.h>

#include <optional>
#include <string>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/cmdutil.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/cmd/workspace_edit.h"
#include "service/cli/cmd/workspaces.h"
#include "service/cli/jovixutil/providers.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::cli::ArgList;
using platform::cli::Command;
using platform::text::Quote;

namespace {

constexpr char kAutoOffHelp[] =
    "Sets the workspace auto-off setting if enabled by an admin. E.g. '3h'. Use '-1s' to disable "
    "auto-off or '0s' to default to the org's setting.";

Error errOrgRequired() { return errors::New("org is required for multi-org members"); }

Error runCreate(Command& cmd, const ArgList& args) {
  std::string image = *cmd.GetString("image");
  if (image.empty()) return errors::New("image unset");
  Context ctx = cmd.Context();
  auto facade = newClient(ctx, cmd, true);
  if (!facade) return facade.error();
  auto client = (*facade)->Legacy();

  std::string org = *cmd.GetString("org");
  auto multi = isMultiOrgMember(ctx, *client, "me");
  if (!multi) return multi.error();
  if (*multi && org.empty()) return errOrgRequired();

  auto img = findImg(ctx, *client, findImgConf{"me", image, org});
  if (!img) return img.error();

  std::string providerName = *cmd.GetString("provider");
  Result<legacy::GenericProvider> provider = legacy::GenericProvider{};
  if (!providerName.empty()) {
    provider = jovixutil::ProviderByName(ctx, *client, providerName);
    if (!provider) return errors::Wrap(provider.error(), "provider by name");
  } else {
    provider = jovixutil::DefaultWorkspaceProvider(ctx, *client);
    if (!provider) return errors::Wrap(provider.error(), "default workspace provider");
  }

  std::string userText = *cmd.GetString("user");
  std::string forUserID, forUserEmail;
  if (!userText.empty() && userText != "me") {
    auto u = client->UserByEmail(ctx, userText);
    if (!u) {
      u = client->UserByID(ctx, userText);
      if (!u) {
        return errors::WithCause(
            fmt::format("the user {} was not found: {}", Quote(userText), u.error().text()), u.error());
      }
    }
    forUserID = u->id;
    forUserEmail = u->email;
  }

  legacy::CreateWorkspaceRequest req;
  req.name = args.at(0);
  req.image_id = img->id;
  req.org_id = img->organization_id;
  req.image_tag = *cmd.GetString("tag");
  req.cpu_cores = *cmd.GetFloat32("cpu");
  req.memory_gb = *cmd.GetFloat32("memory");
  req.disk_gb = *cmd.GetInt("disk");
  req.gpus = *cmd.GetInt("gpus");
  req.use_container_vm = *cmd.GetBool("container-based-vm");
  req.resource_pool_id = provider->fields.id;
  req.enable_auto_start = *cmd.GetBool("enable-autostart");
  req.for_user_id = forUserID;
  req.workspace_auto_off_threshold.nanoseconds = cmd.GetDuration("auto-off")->count();
  if (req.cpu_cores == 0) req.cpu_cores = img->default_cpu_cores;
  if (req.memory_gb == 0) req.memory_gb = img->default_memory_gb;
  if (req.disk_gb == 0) req.disk_gb = img->default_disk_gb;

  auto ws = client->CreateWorkspace(ctx, req);
  if (!ws) return errors::Wrap(ws.error(), "create workspace");

  if (*cmd.GetBool("follow")) {
    clog::LogSuccess("creating workspace...");
    return trailBuildLogs(ctx, *client, ws->id);
  }
  std::string userFlag;
  if (!forUserEmail.empty() && forUserEmail != "me") userFlag = " --user " + forUserEmail;
  clog::LogSuccess("creating workspace...", "",
                   clog::Tipf("run \"jovix workspaces watch-build {}{}\" to trail the build logs",
                              ws->name, userFlag));
  return {};
}

Error runEdit(Command& cmd, const ArgList& args) {
  Context ctx = cmd.Context();
  const std::string& name = args.at(0);
  std::string user = *cmd.GetString("user");
  auto target = clientAndWorkspace(ctx, cmd, name, user);
  if (!target) return target.error();
  const auto& [client, ws] = *target;

  std::string org = *cmd.GetString("org");
  auto multi = isMultiOrgMember(ctx, *client, user);
  if (!multi) return multi.error();
  if (*multi && org.empty()) return errOrgRequired();

  updateConf conf;
  conf.cpu = *cmd.GetFloat32("cpu");
  conf.memGB = *cmd.GetFloat32("memory");
  conf.diskGB = *cmd.GetInt("disk");
  conf.gpus = *cmd.GetInt("gpu");
  conf.workspace = ws;
  conf.user = user;
  conf.image = *cmd.GetString("image");
  conf.imageTag = *cmd.GetString("tag");
  conf.orgName = org;
  if (auto* f = cmd.LookupFlag("auto-off"); f && f->Changed) {
    conf.workspaceAutoOffDuration = legacy::Duration{cmd.GetDuration("auto-off")->count()};
  }
  auto req = buildUpdateReq(ctx, *client, conf);
  if (!req) return req.error();

  if (!*cmd.GetBool("force") && ws.latest_stat.container_status == "ON") {
    if (Error err = confirmRebuild(ws)) return err;
  }
  if (Error err = client->EditWorkspace(ctx, ws.id, *req)) {
    return errors::WithCause(
        fmt::format("failed to apply changes to workspace {}: {}", Quote(name), err.text()), err);
  }
  if (*cmd.GetBool("follow")) {
    clog::LogSuccess("applied changes to the workspace, rebuilding...");
    return trailBuildLogs(ctx, *client, ws.id);
  }
  clog::LogSuccess("applied changes to the workspace, rebuilding...", "",
                   clog::Tipf("run \"jovix workspaces watch-build {}\" to trail the build logs", name));
  return {};
}

}  // namespace

Result<legacy::UpdateWorkspaceReq> buildUpdateReq(const Context& ctx, const legacy::Client& client,
                                                  const updateConf& conf) {
  legacy::UpdateWorkspaceReq req;
  float defCPU = conf.workspace.cpu_cores;
  float defMem = conf.workspace.memory_gb;
  int64_t defDisk = conf.workspace.disk_gb;
  if (!conf.image.empty()) {
    auto img = findImg(ctx, client, findImgConf{conf.user, conf.image, conf.orgName});
    if (!img) return img.error();
    req.image_id = img->id;
    defCPU = img->default_cpu_cores;
    defMem = img->default_memory_gb;
    defDisk = img->default_disk_gb;
  } else {
    req.image_id = conf.workspace.image_id;
  }
  req.cpu_cores = conf.cpu != 0 ? conf.cpu : defCPU;
  req.memory_gb = conf.memGB != 0 ? conf.memGB : defMem;
  int64_t disk = conf.diskGB != 0 ? conf.diskGB : defDisk;
  if (disk < conf.workspace.disk_gb) {
    clog::LogWarn("disk can not be shrunk",
                  fmt::format("keeping workspace disk at {} GB", conf.workspace.disk_gb));
    disk = conf.workspace.disk_gb;
  }
  req.disk_gb = disk;
  if (conf.gpus != 0) req.gpus = conf.gpus;
  req.image_tag = conf.imageTag.empty() ? std::string("latest") : conf.imageTag;
  req.workspace_auto_off_threshold = conf.workspaceAutoOffDuration;
  return req;
}

std::unique_ptr<Command> createWorkspaceCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "create [workspace_name]";
  c->Short = "create a new workspace.";
  c->Long = "Create a new Jovix workspace.";
  c->Example =
      "# create a new workspace using default resource amounts\n"
      "jovix workspaces create my-new-workspace --image ubuntu\n"
      "jovix workspaces create my-new-powerful-workspace --cpu 12 --disk 100 --memory 16 --image ubuntu";
  c->Args = xcli::ExactArgs(1);
  c->Run = runCreate;
  auto& f = c->Flags();
  f.String(nullptr, "org", "o", "", "name of the organization the workspace should be created under.");
  f.String(nullptr, "tag", "t", "latest", "tag of the image the workspace will be based off of.");
  f.Float32(nullptr, "cpu", "c", 0, "number of cpu cores the workspace should be provisioned with.");
  f.Float32(nullptr, "memory", "m", 0, "GB of RAM a workspace should be provisioned with.");
  f.Int(static_cast<int64_t*>(nullptr), "disk", "d", 0, "GB of disk storage a workspace should be provisioned with.");
  f.Int(static_cast<int64_t*>(nullptr), "gpus", "g", 0, "number GPUs a workspace should be provisioned with.");
  f.String(nullptr, "image", "i", "", "name of the image to base the workspace off of.");
  f.String(nullptr, "provider", "", "", "name of Workspace Provider with which to create the workspace");
  f.Bool(nullptr, "follow", "", false, "follow buildlog after initiating rebuild");
  f.Bool(nullptr, "container-based-vm", "", false, "deploy the workspace as a Container-based VM");
  f.Bool(nullptr, "enable-autostart", "", false, "automatically start this workspace at your preferred time.");
  f.String(nullptr, "user", "", "me",
           "Specify the user whose resources to target. This flag can only be used by admins and "
           "managers. Input an email or user id.");
  f.Duration(nullptr, "auto-off", "", platform::cli::Duration(0), kAutoOffHelp);
  (void)c->MarkFlagRequired("image");
  return c;
}

std::unique_ptr<Command> editWorkspaceCmd() {
  auto c = std::make_unique<Command>();
  c->Use = "edit";
  c->Short = "edit an existing workspace and initiate a rebuild.";
  c->Long = "Edit an existing workspace and initate a rebuild.";
  c->Example =
      "jovix workspaces edit back-end-workspace --cpu 4\n"
      "\n"
      "jovix workspaces edit back-end-workspace --disk 20";
  c->Args = xcli::ExactArgs(1);
  c->Run = runEdit;
  auto& f = c->Flags();
  f.String(nullptr, "org", "o", "", "name of the organization the workspace should be created under.");
  f.String(nullptr, "image", "i", "", "name of the image you want the workspace to be based off of.");
  f.String(nullptr, "tag", "t", "latest", "image tag of the image you want to base the workspace off of.");
  f.Float32(nullptr, "cpu", "c", 0, "The number of cpu cores the workspace should be provisioned with.");
  f.Float32(nullptr, "memory", "m", 0, "The amount of RAM a workspace should be provisioned with.");
  f.Int(static_cast<int64_t*>(nullptr), "disk", "d", 0, "The amount of disk storage a workspace should be provisioned with.");
  f.Int(static_cast<int64_t*>(nullptr), "gpu", "g", 0, "number GPUs a workspace should be provisioned with.");
  f.Bool(nullptr, "follow", "", false, "follow buildlog after initiating rebuild");
  f.String(nullptr, "user", "", "me", "Specify the user whose resources to target");
  f.Bool(nullptr, "force", "", false, "force rebuild without showing a confirmation prompt");
  f.Duration(nullptr, "auto-off", "", platform::cli::Duration(0), kAutoOffHelp);
  return c;
}

}  // namespace jovix::cmd
