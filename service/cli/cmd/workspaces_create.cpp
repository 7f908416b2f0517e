/*
 * Creates and edits workspaces, and builds the two commands that do so. Flag parsing fills an
 * options object, the run function turns it into a request by resolving names to identifiers and
 * filling gaps with defaults, and one call then sends it. Create takes its gaps from the image,
 * while edit goes through buildUpdateReq, which also knows the workspace's current values. Both
 * finish alike: they trail the build log when asked to follow, and otherwise print the command
 * that does.
 */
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

}  // namespace

// Resolves the image, the provider and the user before the single call that changes anything, so a
// failed lookup leaves no workspace behind.
Error runWorkspacesCreate(const Context& ctx, const WorkspacesCreateOptions& o, const Factory& f,
                          const IOStreams&) {
  const std::string& image = o.image;
  // The command marks the flag as required, but an empty value or a direct caller still gets here.
  // Testing it first avoids making a client for nothing.
  if (image.empty()) return errors::New("image unset");
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  const std::string& org = o.org;
  auto multi = isMultiOrgMember(ctx, *client, "me");
  if (!multi.ok()) return multi.error();
  // A member of a single organization may leave org out; the empty string then goes on to findImg
  // as it is.
  if (*multi && org.empty()) return errOrgRequired();

  auto img = findImg(ctx, *client, findImgConf{"me", image, org});
  if (!img.ok()) return img.error();

  const std::string& providerName = o.provider;
  // Starts as an empty success only so that either branch can assign to it. Both branches return
  // on failure, so the code below them reads a provider that was found.
  Result<legacy::GenericProvider> provider = legacy::GenericProvider{};
  if (!providerName.empty()) {
    provider = jovixutil::ProviderByName(ctx, *client, providerName);
    if (!provider.ok()) return errors::Wrap(provider.error(), "provider by name");
  } else {
    provider = jovixutil::DefaultWorkspaceProvider(ctx, *client);
    if (!provider.ok()) return errors::Wrap(provider.error(), "default workspace provider");
  }

  const std::string& userText = o.user;
  std::string forUserID, forUserEmail;
  // For "me" or an empty user both strings stay empty, and the request then carries an empty
  // for_user_id.
  if (!userText.empty() && userText != "me") {
    auto u = client->UserByEmail(ctx, userText);
    // The flag accepts an email or an id, so a failed email lookup is followed by one by id. When
    // both fail, the message and the cause come from the second.
    if (!u.ok()) {
      u = client->UserByID(ctx, userText);
      if (!u.ok()) {
        return errors::WithCause(
            fmt::format("the user {} was not found: {}", Quote(userText), u.error().text()),
            u.error());
      }
    }
    forUserID = u->id;
    forUserEmail = u->email;
  }

  legacy::CreateWorkspaceRequest req;
  req.name = o.name;
  req.image_id = img->id;
  // Taken from the image that was found and not from the flag, so it is filled in even when org
  // was left out.
  req.org_id = img->organization_id;
  req.image_tag = o.tag;
  req.cpu_cores = o.cpu;
  req.memory_gb = o.memory;
  req.disk_gb = o.disk;
  req.gpus = o.gpus;
  req.use_container_vm = o.containerBasedVM;
  req.resource_pool_id = provider->fields.id;
  req.enable_auto_start = o.enableAutostart;
  req.for_user_id = forUserID;
  // The count is copied without conversion, so the flag's duration type has to tick in
  // nanoseconds.
  req.workspace_auto_off_threshold.nanoseconds = o.autoOff.count();
  // Zero means not given. With --cpu 4 and neither of the other two flags, the 4 stays while
  // memory and disk come from the image. GPUs have no such fallback and remain 0.
  if (req.cpu_cores == 0) req.cpu_cores = img->default_cpu_cores;
  if (req.memory_gb == 0) req.memory_gb = img->default_memory_gb;
  if (req.disk_gb == 0) req.disk_gb = img->default_disk_gb;

  auto ws = client->CreateWorkspace(ctx, req);
  if (!ws.ok()) return errors::Wrap(ws.error(), "create workspace");

  if (o.follow) {
    clog::LogSuccess("creating workspace...");
    return trailBuildLogs(ctx, *client, ws->id);
  }
  std::string userFlag;
  // The hint needs the user only when the workspace belongs to someone named: watch-build defaults
  // to "me" and would otherwise look among the caller's own workspaces.
  if (!forUserEmail.empty() && forUserEmail != "me") userFlag = " --user " + forUserEmail;
  clog::LogSuccess("creating workspace...", "",
                   clog::Tipf("run \"jovix workspaces watch-build {}{}\" to trail the build logs",
                              ws->name, userFlag));
  return {};
}

// Runs in a fixed order: find the workspace, build the request, ask if it is running, send, then
// follow or hint. Nothing is changed before the EditWorkspace call.
Error runWorkspacesEdit(const Context& ctx, const WorkspacesEditOptions& o, const Factory& f,
                        const IOStreams&) {
  const std::string& name = o.name;
  const std::string& user = o.user;
  auto target = clientAndWorkspace(ctx, f, name, user);
  if (!target.ok()) return target.error();
  // Both names refer into target, which therefore has to live until the end of the function.
  const auto& [client, ws] = *target;

  const std::string& org = o.org;
  auto multi = isMultiOrgMember(ctx, *client, user);
  if (!multi.ok()) return multi.error();
  if (*multi && org.empty()) return errOrgRequired();

  updateConf conf;
  conf.cpu = o.cpu;
  conf.memGB = o.memory;
  conf.diskGB = o.disk;
  conf.gpus = o.gpus;
  conf.workspace = ws;
  conf.user = user;
  conf.image = o.image;
  conf.imageTag = o.tag;
  conf.orgName = org;
  // Stays unset without the flag, so the request can tell an explicit 0s from no value at all.
  if (o.autoOff) conf.workspaceAutoOffDuration = legacy::Duration{o.autoOff->count()};
  // Built before the question below, so an unknown image ends the run without asking, and a
  // warning about the disk size is on screen before the user answers.
  auto req = buildUpdateReq(ctx, *client, conf);
  if (!req.ok()) return req.error();

  // Any status other than "ON" goes ahead without a question, just as --force does.
  if (!o.force && ws.latest_stat.container_status == "ON") {
    if (Error err = confirmRebuild(ws); !err.ok()) return err;
  }
  if (Error err = client->EditWorkspace(ctx, ws.id, *req); !err.ok()) {
    return errors::WithCause(
        fmt::format("failed to apply changes to workspace {}: {}", Quote(name), err.text()), err);
  }
  if (o.follow) {
    clog::LogSuccess("applied changes to the workspace, rebuilding...");
    return trailBuildLogs(ctx, *client, ws.id);
  }
  clog::LogSuccess(
      "applied changes to the workspace, rebuilding...", "",
      clog::Tipf("run \"jovix workspaces watch-build {}\" to trail the build logs", name));
  return {};
}

// Picks each resource in turn: a non-zero value from the user wins, else the default of the new
// image, else, when no image was named, the workspace's current value. A workspace with 8 cores
// that moves to an image whose default is 2 thus gets 2 unless --cpu is given.
Result<legacy::UpdateWorkspaceReq> buildUpdateReq(const Context& ctx, const legacy::Client& client,
                                                  const updateConf& conf) {
  legacy::UpdateWorkspaceReq req;
  float defCPU = conf.workspace.cpu_cores;
  float defMem = conf.workspace.memory_gb;
  int64_t defDisk = conf.workspace.disk_gb;
  if (!conf.image.empty()) {
    auto img = findImg(ctx, client, findImgConf{conf.user, conf.image, conf.orgName});
    if (!img.ok()) return img.error();
    req.image_id = img->id;
    // These replace all three current values, so naming an image also resets the resources the
    // user did not mention, apart from the disk limit below.
    defCPU = img->default_cpu_cores;
    defMem = img->default_memory_gb;
    defDisk = img->default_disk_gb;
  } else {
    req.image_id = conf.workspace.image_id;
  }
  req.cpu_cores = conf.cpu != 0 ? conf.cpu : defCPU;
  req.memory_gb = conf.memGB != 0 ? conf.memGB : defMem;
  int64_t disk = conf.diskGB != 0 ? conf.diskGB : defDisk;
  // Compares the chosen size, wherever it came from. With a 100 GB workspace and a new image whose
  // default is 10 GB, no --disk gives 10 < 100, so the warning appears and 100 is kept. An equal
  // size passes silently.
  if (disk < conf.workspace.disk_gb) {
    clog::LogWarn("disk can not be shrunk",
                  fmt::format("keeping workspace disk at {} GB", conf.workspace.disk_gb));
    disk = conf.workspace.disk_gb;
  }
  req.disk_gb = disk;
  if (conf.gpus != 0) req.gpus = conf.gpus;
  // The edit flag already defaults to "latest"; this covers an empty tag, whether typed or left by
  // a caller that fills updateConf itself.
  req.image_tag = conf.imageTag.empty() ? std::string("latest") : conf.imageTag;
  req.workspace_auto_off_threshold = conf.workspaceAutoOffDuration;
  return req;
}

std::unique_ptr<Command> createWorkspaceCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "create [workspace_name]";
  c->Short = "create a new workspace.";
  c->Long = "Create a new Jovix workspace.";
  c->Example =
      "# create a new workspace using default resource amounts\n"
      "jovix workspaces create my-new-workspace --image ubuntu\n"
      "jovix workspaces create my-new-powerful-workspace --cpu 12 --disk 100 --memory 16 --image "
      "ubuntu";
  // The binding below reads args.at(0) and relies on this check.
  c->Args = xcli::ExactArgs(1);
  // The flags write through raw pointers into this object, and the bound run reads it after
  // parsing, so it must outlive this function.
  auto o = std::make_shared<WorkspacesCreateOptions>();
  c->Run = bindRun(o, mk, runWorkspacesCreate,
                   [](WorkspacesCreateOptions& o, const ArgList& args) { o.name = args.at(0); });
  auto& f = c->Flags();
  f.String(&o->org, "org", "o", "",
           "name of the organization the workspace should be created under.");
  f.String(&o->tag, "tag", "t", "latest", "tag of the image the workspace will be based off of.");
  f.Float32(&o->cpu, "cpu", "c", 0,
            "number of cpu cores the workspace should be provisioned with.");
  f.Float32(&o->memory, "memory", "m", 0, "GB of RAM a workspace should be provisioned with.");
  f.Int(&o->disk, "disk", "d", 0, "GB of disk storage a workspace should be provisioned with.");
  f.Int(&o->gpus, "gpus", "g", 0, "number GPUs a workspace should be provisioned with.");
  f.String(&o->image, "image", "i", "", "name of the image to base the workspace off of.");
  f.String(&o->provider, "provider", "", "",
           "name of Workspace Provider with which to create the workspace");
  f.Bool(&o->follow, "follow", "", false, "follow buildlog after initiating rebuild");
  f.Bool(&o->containerBasedVM, "container-based-vm", "", false,
         "deploy the workspace as a Container-based VM");
  f.Bool(&o->enableAutostart, "enable-autostart", "", false,
         "automatically start this workspace at your preferred time.");
  f.String(&o->user, "user", "", "me",
           "Specify the user whose resources to target. This flag can only be used by admins and "
           "managers. Input an email or user id.");
  f.Duration(&o->autoOff, "auto-off", "", platform::cli::Duration(0), kAutoOffHelp);
  (void)c->MarkFlagRequired("image");
  return c;
}

std::unique_ptr<Command> editWorkspaceCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "edit";
  c->Short = "edit an existing workspace and initiate a rebuild.";
  c->Long = "Edit an existing workspace and initate a rebuild.";
  c->Example =
      "jovix workspaces edit back-end-workspace --cpu 4\n"
      "\n"
      "jovix workspaces edit back-end-workspace --disk 20";
  c->Args = xcli::ExactArgs(1);
  auto o = std::make_shared<WorkspacesEditOptions>();
  // The flag's value, kept apart: the options carry it only when it was given.
  auto autoOff = std::make_shared<platform::cli::Duration>();
  auto& f = c->Flags();
  f.String(&o->org, "org", "o", "",
           "name of the organization the workspace should be created under.");
  f.String(&o->image, "image", "i", "",
           "name of the image you want the workspace to be based off of.");
  f.String(&o->tag, "tag", "t", "latest",
           "image tag of the image you want to base the workspace off of.");
  f.Float32(&o->cpu, "cpu", "c", 0,
            "The number of cpu cores the workspace should be provisioned with.");
  f.Float32(&o->memory, "memory", "m", 0,
            "The amount of RAM a workspace should be provisioned with.");
  f.Int(&o->disk, "disk", "d", 0,
        "The amount of disk storage a workspace should be provisioned with.");
  f.Int(&o->gpus, "gpu", "g", 0, "number GPUs a workspace should be provisioned with.");
  f.Bool(&o->follow, "follow", "", false, "follow buildlog after initiating rebuild");
  f.String(&o->user, "user", "", "me", "Specify the user whose resources to target");
  f.Bool(&o->force, "force", "", false, "force rebuild without showing a confirmation prompt");
  // The flag itself is kept because the value cannot tell a typed 0s from the default 0s. The
  // pointer is used when the command runs, so the flag must still be at the same address then.
  const platform::cli::Flag* autoOffFlag =
      &f.Duration(autoOff.get(), "auto-off", "", platform::cli::Duration(0), kAutoOffHelp);
  c->Run = bindRun(o, mk, runWorkspacesEdit,
                   [autoOff, autoOffFlag](WorkspacesEditOptions& o, const ArgList& args) {
                     o.name = args.at(0);
                     // Cleared first, so a value left in the shared options cannot pass for one
                     // given now.
                     o.autoOff.reset();
                     if (autoOffFlag->Changed) o.autoOff = *autoOff;
                   });
  return c;
}

}  // namespace jovix::cmd
