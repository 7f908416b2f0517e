/*
 * Turns a template, either a local file or a repository reference, into a template id and applies
 * it. One run function creates a workspace from that id or points an existing one at it; the other
 * installs it as the site policy and prints the conflicts. Both have the deployment parse the
 * template first, so nothing is changed if parsing fails. Local files are read whole into memory
 * and sent as a request body that can be replayed. The builders at the end bind the flags to the
 * options these functions read.
 */
#include "service/cli/cmd/workspaces_template.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/records_templates.h"
#include "platform/cli/args.h"
#include "platform/fsutil/fsutil.h"
#include "platform/http/client.h"
#include "platform/text/control.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/api_error.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/cmd/workspaces.h"
#include "service/cli/jovixutil/providers.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::cli::ArgList;
using platform::cli::Command;
using platform::text::Quote;

namespace {

// The deployment looks for the template at this path of a repository.
constexpr char kTemplatePath[] = ".jovix/jovix.yaml";
// The policy template belongs to no organization.
constexpr char kSkipOrg[] = "SKIP_ORG";
// Both the default of --scope and the only value runPolicyTemplate accepts.
constexpr char kSiteScope[] = "site";

// A template file's content, uploaded as it is; replayable for redirects.
class stringSource : public platform::http::BodySource {
 public:
  explicit stringSource(std::shared_ptr<const std::string> data) : data_(std::move(data)) {}

  // Copies at most what is left and moves on. Ten bytes read through a four-byte buffer give 4, 4,
  // 2 and then 0, which marks the end.
  Result<size_t> Read(const Context&, std::span<char> buf) override {
    size_t n = std::min(buf.size(), data_->size() - pos_);
    std::memcpy(buf.data(), data_->data() + pos_, n);
    pos_ += n;
    return n;
  }
  std::optional<uint64_t> Length() const override { return data_->size(); }
  // The copy shares the bytes but starts at position 0, so a resend delivers the full content
  // however far this source was read.
  std::unique_ptr<BodySource> Reopen() const override {
    return std::make_unique<stringSource>(data_);
  }

 private:
  // Shared and const, so reopened sources can use the same bytes without copying and outlive the
  // source they came from.
  std::shared_ptr<const std::string> data_;
  size_t pos_ = 0;
};

// The file is read before any request is sent, so a missing or unreadable file fails here with the
// "read local file" prefix.
Result<std::shared_ptr<platform::http::BodySource>> readLocalTemplate(const std::string& path) {
  auto content = platform::fsutil::ReadFile(path);
  if (!content.ok()) return errors::Wrap(content.error(), "read local file");
  return std::shared_ptr<platform::http::BodySource>(
      std::make_shared<stringSource>(std::make_shared<const std::string>(std::move(*content))));
}

}  // namespace

Error runWorkspaceFromConfig(const Context& ctx, const FromConfigOptions& o, const Factory& f,
                             const IOStreams&) {
  const bool update = o.update;
  const std::string& name = o.name;
  // Only create can lack a name at this point, since edit takes it from a required positional
  // argument. The check comes before the client is made, so it fails without any request.
  if (!update) {
    if (name.empty()) {
      return clog::Error("Must provide a workspace name.", "",
                         clog::Tipf("Use --name=<workspace-name> to name your workspace"));
    }
  }

  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  auto orgs = getUserOrgs(ctx, *client, "me");
  if (!orgs.ok()) return orgs.error();

  std::string orgID;
  legacy::Workspace ws;
  if (update) {
    // The workspace names its own organization, so membership of several
    // is no reason to refuse here.
    auto found = findWorkspace(ctx, *client, name, "me");
    if (!found.ok()) return handleAPIError(found.error());
    ws = std::move(*found);
    orgID = ws.organization_id;
  } else {
    const std::string& orgName = o.org;
    // A member of several organizations must choose one. With a single organization and no --org,
    // selectOrg gets an empty needle and still requires that organization to be marked default.
    if (orgs->size() > 1 && orgName.empty())
      return errors::New("org is required for multi-org members");
    auto org = selectOrg(orgName, *orgs);
    if (!org.ok()) return org.error();
    orgID = org->id;
  }

  const std::string& filepath = o.filepath;
  const std::string& ref = o.ref;
  const std::string& repoURL = o.repoURL;
  legacy::ParseTemplateRequest req;
  // This is the path inside a repository and stays the same for a local upload; the option of the
  // same name only says which file to read here.
  req.filepath = kTemplatePath;
  // A local file is looked at first and satisfies the source check by itself; any reference or URL
  // given with it is still copied into the request below.
  if (!filepath.empty()) {
    auto local = readLocalTemplate(filepath);
    if (!local.ok()) return local.error();
    req.local = std::move(*local);
  } else if (ref.empty() && repoURL.empty()) {
    return clog::Error("Must specify a configuration source",
                       "A template source is either sourced from a local file (-f) or from a git "
                       "repository (--repo-url and --ref)");
  }
  req.repo_url = repoURL;
  req.ref = ref;
  req.org_id = orgID;
  // Both branches below need the template id from this result, so parsing has to come before the
  // create or the edit.
  auto version = client->ParseTemplate(ctx, req);
  if (!version.ok()) return handleAPIError(version.error());

  const std::string& providerName = o.provider;
  Result<legacy::GenericProvider> provider = legacy::GenericProvider{};
  // The lookup runs before the create or edit request, so an unknown provider name stops the
  // command with nothing changed.
  if (!providerName.empty()) {
    provider = jovixutil::ProviderByName(ctx, *client, providerName);
    if (!provider.ok()) return errors::Wrap(provider.error(), "provider by name");
  } else {
    provider = jovixutil::DefaultWorkspaceProvider(ctx, *client);
    if (!provider.ok()) return errors::Wrap(provider.error(), "default workspace provider");
  }

  // Edit sends just the new template id; name and organization are sent only on create.
  if (update) {
    legacy::UpdateWorkspaceReq edit;
    edit.template_id = version->template_id;
    if (Error err = client->EditWorkspace(ctx, ws.id, edit); !err.ok()) return handleAPIError(err);
  } else {
    legacy::CreateWorkspaceRequest create;
    create.name = name;
    create.org_id = orgID;
    create.template_id = version->template_id;
    create.resource_pool_id = provider->fields.id;
    auto created = client->CreateWorkspace(ctx, create);
    if (!created.ok()) return handleAPIError(created.error());
    // From here ws is the affected workspace in both modes, which lets the log code below use its
    // id and name without asking which mode ran.
    ws = std::move(*created);
  }

  // When following, the outcome of trailing the build log becomes the outcome of the command.
  // Otherwise the user gets the command to watch the build later.
  if (o.follow) {
    clog::LogSuccess("creating workspace...");
    return trailBuildLogs(ctx, *client, ws.id);
  }
  clog::LogSuccess(
      "creating workspace...", "",
      clog::Tipf("run \"jovix workspaces watch-build {}\" to see build logs", ws.name));
  return {};
}

Error runPolicyTemplate(const Context& ctx, const PolicyTemplateOptions& o, const Factory& f,
                        const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  const std::string& scope = o.scope;
  if (scope != kSiteScope) return clog::Error("Invalid 'scope' value", "Valid scope values: site");
  const std::string& filepath = o.filepath;
  // --default only lifts the need for a file. If both are given, the file is parsed and its id is
  // sent.
  if (filepath.empty() && !o.restoreDefault) {
    return clog::Error("Missing required parameter --filepath or --default",
                       "Must specify a template to set");
  }

  // An empty identifier restores the default policy.
  std::string templateID;
  if (!filepath.empty()) {
    auto local = readLocalTemplate(filepath);
    if (!local.ok()) return local.error();
    legacy::ParseTemplateRequest req;
    req.filepath = kTemplatePath;
    req.org_id = kSkipOrg;
    req.local = std::move(*local);
    auto version = client->ParseTemplate(ctx, req);
    if (!version.ok()) return handleAPIError(version.error());
    templateID = version->template_id;
  }

  // The dry-run choice is passed on to the deployment, and the conflict report below is printed in
  // either case.
  auto resp = client->SetPolicyTemplate(ctx, templateID, scope, o.dryRun);
  if (!resp.ok()) return handleAPIError(resp.error());

  std::string text;
  for (const auto& conflict : resp->merge_conflicts) {
    // Entries may be null and are skipped before being dereferenced.
    if (!conflict) continue;
    auto ws = client->WorkspaceByID(ctx, conflict->workspace_id);
    // The lookup only makes the heading more readable. If it fails, the heading falls back to the
    // workspace id and the report goes on, since the policy request has already been answered.
    if (ws.ok()) {
      text += fmt::format("Workspace {} in organization {}:\n", Quote(ws->name),
                          Quote(ws->organization_id));
    } else {
      text += fmt::format("Workspace {}:\n", Quote(conflict->workspace_id));
    }
    // The deployment's findings, shown with their control characters escaped.
    text += platform::text::EscapeControls(conflict->String(),
                                           platform::text::Layout::kKeepTabAndLineFeed) +
            "\n";
  }
  text += "Summary:\n" + resp->merge_conflicts.Summary() + "\n";

  std::ostream& out = io.Out;
  out << text;
  // Flush before testing the stream: buffered output may fail only when it is really written, and
  // the test would miss that.
  out.flush();
  if (!out) return errors::New("write failed");
  return {};
}

// Names are compared case-sensitively and in full, and the first match in list order wins. An
// empty needle looks at the default mark alone, never at names.
Result<legacy::Organization> selectOrg(std::string_view needle,
                                       const std::vector<legacy::Organization>& orgs) {
  for (const auto& org : orgs) {
    if (needle.empty() ? org.default_ : org.name == needle) return org;
  }
  if (needle.empty()) return errors::New("Unable to locate a default organization for the user");
  return errors::New(fmt::format("Unable to locate org '{}'", needle));
}

std::unique_ptr<Command> workspaceFromConfigCmd(bool update, const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  auto o = std::make_shared<FromConfigOptions>();
  // Set before the run function is bound, because both the argument callback and
  // runWorkspaceFromConfig read it to tell the two commands apart.
  o->update = update;
  constexpr char kRefHelp[] =
      "git reference to pull template from. May be a branch, tag, or commit hash.";
  constexpr char kRepoHelp[] =
      "URL of the git repository to pull the config from. Config file must live in "
      "'.jovix/jovix.yaml'.";
  auto& f = c->Flags();
  if (update) {
    c->Use = "edit-from-config";
    c->Short = "change the template a workspace is tracking";
    c->Long = "Edit an existing Jovix workspace using a workspace template.";
    c->Example =
        "# edit a new workspace from git repository\n"
        "jovix workspaces edit-from-config dev-env --repo-url "
        "https://git.example.com/team/dev-env.git --ref my-branch\n"
        "jovix workspaces edit-from-config dev-env --filepath jovix.yaml";
    // Guarantees the one argument that the callback at the end reads; create sets no such rule and
    // takes its name from --name.
    c->Args = platform::cli::ExactArgs(1);
    f.String(&o->filepath, "filepath", "f", "", "path to local template file.");
    f.Bool(&o->follow, "follow", "", false, "follow buildlog after initiating rebuild");
    // No default reference here: an edit without any source is refused
    // rather than repointing the workspace at a guessed branch.
    f.String(&o->ref, "ref", "", "", kRefHelp);
    f.String(&o->repoURL, "repo-url", "r", "", kRepoHelp);
  } else {
    c->Use = "create-from-config";
    c->Short = "create a new workspace from a template";
    c->Long = "Create a new Jovix workspace using a workspace template.";
    c->Example =
        "# create a new workspace from git repository\n"
        "jovix workspaces create-from-config --name=\"dev-env\" --repo-url "
        "https://git.example.com/team/dev-env.git --ref my-branch\n"
        "jovix workspaces create-from-config --name=\"dev-env\" --filepath jovix.yaml";
    f.String(&o->provider, "provider", "", "",
             "name of Workspace Provider with which to create the workspace");
    f.String(&o->name, "name", "", "", "name of the workspace to be created");
    f.String(&o->org, "org", "o", "",
             "name of the organization the workspace should be created under.");
    f.String(&o->ref, "ref", "", "master", kRefHelp);
    f.String(&o->repoURL, "repo-url", "r", "", kRepoHelp);
    f.String(&o->filepath, "filepath", "f", "", "path to local template file.");
    f.Bool(&o->follow, "follow", "", false, "follow buildlog after initiating rebuild");
  }
  // Flags fill the other options directly; only edit's positional name has to be copied. The
  // update test keeps create from reading an argument that may not be there.
  c->Run = bindRun(o, mk, runWorkspaceFromConfig, [](FromConfigOptions& o, const ArgList& args) {
    if (o.update) o.name = args.at(0);
  });
  return c;
}

std::unique_ptr<Command> setPolicyTemplate(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "policy-template";
  c->Short = "Set workspace policy template";
  c->Long =
      "Set workspace policy template or restore to default configuration. This feature is for site "
      "admins only.";
  auto o = std::make_shared<PolicyTemplateOptions>();
  c->Run = bindRun(o, mk, runPolicyTemplate);
  auto& f = c->Flags();
  f.Bool(&o->dryRun, "dry-run", "", false,
         "skip setting policy template, but view errors/warnings about how this policy template "
         "would impact "
         "existing workspaces");
  f.String(&o->filepath, "filepath", "f", "", "full path to local policy template file.");
  // With this default a user can leave --scope out and still pass the scope check.
  f.String(&o->scope, "scope", "", kSiteScope,
           "scope of impact for the policy template. Supported values: site");
  f.Bool(&o->restoreDefault, "default", "", false,
         "Restore policy template to default configuration");
  return c;
}

}  // namespace jovix::cmd
