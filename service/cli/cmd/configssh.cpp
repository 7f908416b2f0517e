#include "service/cli/cmd/configssh.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "pkg/jovixsdk/legacy/users.h"
#include "platform/fsutil/fsutil.h"
#include "platform/json/value.h"
#include "platform/text/control.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/cmd/ssh_common.h"

namespace jovix::cmd {

namespace errors = platform::errors;
namespace fsutil = platform::fsutil;
using platform::cli::ArgList;
using platform::cli::Command;

namespace {

Result<std::string> readStr(const std::string& path) { return fsutil::ReadFile(path); }

// Writes the configuration in one step: the file a link points to is the one
// replaced, and an existing file keeps its mode and owner (a new one gets
// 0600); a device or a file with more names is written in place.
// A link whose file does not exist yet still names where the file belongs.
std::string linkTarget(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> buf(PATH_MAX);
    ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) break;
    std::string next(buf.data(), static_cast<size_t>(n));
    if (next.front() != '/') {
      auto slash = target.rfind('/');
      if (slash != std::string::npos) next = target.substr(0, slash + 1) + next;
    }
    target = next;
  }
  return target;
}

Error writeConfig(const std::string& path, const std::string& text) {
  return fsutil::WriteFileAtomic(linkTarget(path), text, 0600, fsutil::ExistingMode::Keep);
}

// Separates a refusal by the file system from other failures, so that runConfigSSH can carry on
// with a hint instead of stopping.
bool isPermissionError(const Error& err) {
  const auto* p = errors::As<fsutil::PathError>(err);
  return p && (p->code() == EACCES || p->code() == EPERM);
}

// The distinct providers of the pairs, by ID, in order of first appearance.
bool sshAvailableWorkspaces(const std::vector<jovixutil::WorkspaceWithWorkspaceProvider>& pairs) {
  std::vector<legacy::GenericProvider> providers;
  for (const auto& p : pairs) {
    bool seen =
        std::any_of(providers.begin(), providers.end(), [&](const legacy::GenericProvider& q) {
          return q.fields.id == p.WorkspaceProvider.fields.id;
        });
    if (!seen) providers.push_back(p.WorkspaceProvider);
  }
  return sshAvailable(providers);
}

Error writeSSHUXState(const Context& ctx, const legacy::Client& client, const std::string& userID,
                      const std::vector<legacy::Workspace>& workspaces) {
  // Builds an object with one true entry per workspace ID; workspaces w1 and w2 give
  // {"w1":true,"w2":true}.
  platform::json::Value configured = platform::json::Value::Object();
  for (const auto& w : workspaces) configured.Set(w.id, true);
  return client.UpdateUXState(ctx, userID, {{"cliSSHConfigured", configured}});
}

}  // namespace

Error runConfigSSH(const Context& ctx, const ConfigSSHOptions& flags, const Factory& f,
                   const IOStreams& io) {
  std::ostream& out = io.Out;

  auto home = fsutil::HomeDir();
  if (!home.ok()) return errors::Wrap(home.error(), "get user home directory");
  const std::string keyPath = sshKeyPath(*home);

  std::string configPath = flags.filepath;
  if (!configPath.empty() && configPath[0] == '~') configPath = *home + configPath.substr(1);

  std::string current;
  if (auto text = readStr(configPath); text.ok()) {
    current = std::move(*text);
  } else if (!fsutil::IsNotExist(text.error())) {
    return errors::Wrap(text.error(),
                        fmt::format("read ssh config file {}", platform::text::Quote(configPath)));
  }
  auto [rest, found] = removeOldConfig(current);

  if (flags.remove) {
    if (!found)
      return errors::New(
          "the Jovix ssh configuration section could not be safely deleted or does not exist");
    if (Error err = writeConfig(configPath, rest); !err.ok()) {
      return errors::New(fmt::format("write to ssh config file {}: {}",
                                     platform::text::Quote(configPath), err.text()));
    }
    (void)fsutil::Remove(keyPath);
    return {};
  }

  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  auto me = client->Me(ctx);
  if (!me.ok()) return errors::Wrap(me.error(), "fetch username");

  auto workspaces = getWorkspaces(ctx, *client, "me");
  if (!workspaces.ok()) return workspaces.error();
  if (workspaces->empty()) return errors::New("no workspaces found");

  auto pairs = jovixutil::WorkspacesWithProvider(ctx, *client, *workspaces);
  if (!pairs.ok()) return errors::Wrap(pairs.error(), "resolve workspace workspace providers");

  if (!sshAvailableWorkspaces(*pairs)) {
    return errors::New(
        "SSH is disabled or not available for any workspaces in your Jovix deployment.");
  }

  auto bin = binPath();
  if (!bin.ok()) return errors::Wrap(bin.error(), "Failed to get executable path");

  std::string block = makeNewConfigs(*bin, *pairs, keyPath, flags.options);

  std::string dir = std::filesystem::path(configPath).parent_path().string();
  if (!dir.empty()) {
    if (Error err = fsutil::MkdirAll(dir, 0700); !err.ok())
      return errors::Wrap(err, "make configuration directory");
  }
  if (Error err = writeConfig(configPath, rest + block); !err.ok()) {
    return errors::Wrap(err, fmt::format("write new configurations to ssh config file {}",
                                         platform::text::Quote(configPath)));
  }

  if (Error err = writeSSHKey(ctx, *client, keyPath); err.ok()) {
    out << fmt::format("Your private ssh key was written to \"{}\"\n", keyPath);
  } else if (isPermissionError(err)) {
    out << fmt::format(
        "Your private ssh key already exists at \"{}\"\nYou may need to remove the existing "
        "private key file and "
        "re-run this command\n\n",
        keyPath);
  } else {
    return errors::Wrap(err, "write ssh key");
  }

  if (Error err = writeSSHUXState(ctx, *client, me->id, *workspaces); !err.ok()) {
    clog::LogWarn("The Jovix web client may not recognize that you've configured SSH.");
  }

  out << fmt::format("An auto-generated ssh config was written to \"{}\"\n", configPath);
  out << "You should now be able to ssh into your workspace\n";
  out << fmt::format("For example, try running\n\n\t$ ssh jovix.{}\n\n",
                     platform::text::EscapeControls((*workspaces)[0].name));
  out.flush();
  if (!out) return errors::New("write failed");
  return {};
}

std::string makeSSHConfig(const std::string& bin, const std::string& workspaceName,
                          const std::string& keyPath, const std::vector<std::string>& options) {
  std::vector<std::string> lines;
  if (!options.empty()) {
    lines.push_back("# Custom options. Duplicated values will always prefer the first!");
    lines.insert(lines.end(), options.begin(), options.end());
    lines.push_back("# End custom options.");
  }
  lines.push_back("HostName jovix." + workspaceName);
  lines.push_back("ProxyCommand " + proxyCommand(bin, workspaceName, true));
  lines.push_back("StrictHostKeyChecking no");
  lines.push_back("ConnectTimeout=0");
  lines.push_back("IdentitiesOnly yes");
  lines.push_back("IdentityFile=" + identityFileValue(keyPath));
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\n\t";
    joined += lines[i];
  }
  return fmt::format("Host jovix.{}\n\t{}\n\n", workspaceName, joined);
}

std::string makeNewConfigs(const std::string& bin,
                           const std::vector<jovixutil::WorkspaceWithWorkspaceProvider>& workspaces,
                           const std::string& keyPath, const std::vector<std::string>& options) {
  auto sorted = workspaces;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.Workspace.name < b.Workspace.name;
  });
  std::string out = "\n";
  out += std::string(kStartMarker) + "\n";
  out +=
      "# The following has been auto-generated by \"jovix config-ssh\"\n"
      "# to make accessing your Jovix workspaces easier.\n"
      "#\n"
      "# To remove this blob, run:\n"
      "#\n"
      "#    jovix config-ssh --remove\n"
      "#\n"
      "# You should not hand-edit this section, unless you are deleting it.\n"
      "\n";
  for (const auto& p : sorted) {
    if (!sshAvailable({p.WorkspaceProvider})) {
      clog::LogWarn(
          fmt::format("SSH is not enabled for workspace provider {}",
                      platform::text::Quote(p.WorkspaceProvider.fields.name)),
          "",
          clog::Tipf(
              "ask an infrastructure administrator to enable SSH for this workspace provider"));
      continue;
    }
    if (!validSSHWorkspaceName(p.Workspace.name)) {
      clog::LogWarn(fmt::format("workspace name {} cannot be used in an ssh configuration",
                                platform::text::Quote(p.Workspace.name)));
      continue;
    }
    out += makeSSHConfig(bin, p.Workspace.name, keyPath, options);
  }
  out += "\n" + std::string(kEndMarker) + "\n";
  return out;
}

std::unique_ptr<Command> configSSHCmd(const FactoryMaker& mk) {
  auto flags = std::make_shared<ConfigSSHOptions>();
  auto c = std::make_unique<Command>();
  c->Use = "config-ssh";
  c->Short = "Configure SSH to access Jovix workspaces";
  c->Long = "Inject the proper OpenSSH configuration into your local SSH config file.";
  c->Flags().String(&flags->filepath, "filepath", "",
                    fsutil::Join(fsutil::Join("~", ".ssh"), "config"),
                    "override the default path of your ssh config file");
  c->Flags().StringSlice(&flags->options, "option", "o", {},
                         "additional options injected in the ssh config (ex. disable caching with "
                         "\"-o ControlPath=none\")");
  c->Flags().Bool(&flags->remove, "remove", "", false,
                  "remove the auto-generated Jovix ssh config");
  c->Run = bindRun(flags, mk, runConfigSSH);
  return c;
}

}  // namespace jovix::cmd
