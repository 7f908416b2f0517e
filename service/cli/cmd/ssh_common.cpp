#include "service/cli/cmd/ssh_common.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "platform/fsutil/fsutil.h"
#include "platform/json/record.h"
#include "platform/process/process.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"

namespace jovix::cmd {

namespace errors = platform::errors;

namespace {

struct sshSwitch {
  bool ssh_enabled = false;
  static constexpr auto Describe() {
    return platform::json::Fields(
        platform::json::Field("SSHEnabled", "ssh_enabled", &sshSwitch::ssh_enabled));
  }
};

// Compares paths by text only: "/usr/bin/../bin/jovix" becomes "/usr/bin/jovix", but symbolic
// links are not resolved. A lone "/" keeps its slash.
std::string cleanPath(const std::string& p) {
  std::string out = std::filesystem::path(p).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

std::string sshKeyPath(const std::string& home) {
  return platform::fsutil::Join(platform::fsutil::Join(home, ".ssh"), "jovix_enterprise");
}

Result<std::string> binPath() {
  std::string exe(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n < 0) {
    return errors::Wrap(
        errors::Make<platform::fsutil::PathError>("readlink", "/proc/self/exe", errno),
        "get executable path");
  }
  exe.resize(static_cast<size_t>(n));
  std::string base = std::filesystem::path(exe).filename().string();

  auto found = platform::process::LookPath(base);
  if (!found.ok()) {
    clog::LogWarn("The current executable is not in $PATH.",
                  "This may lead to problems connecting to your workspace via SSH.",
                  fmt::format("Please move {} to a location in your $PATH (such as System32) and "
                              "run `{} config-ssh` again.",
                              platform::text::Quote(base), base));
    return exe;
  }
  if (cleanPath(*found) != cleanPath(exe)) {
    clog::LogWarn("The current executable path does not match the executable path found in $PATH.",
                  "This may lead to problems connecting to your workspace via SSH.",
                  fmt::format("\t Current executable path: {}", platform::text::Quote(exe)),
                  fmt::format("\tExecutable path in $PATH: {}", platform::text::Quote(*found)));
  }
  return base;
}

std::string proxyShellWord(const std::string& s) {
  bool plain = !s.empty();
  for (char c : s) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '/' || c == '+' || c == ',' ||
                      c == ':' || c == '@');
  }
  if (plain) return s;
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out + "'";
}

std::string proxyCommand(const std::string& bin, const std::string& workspaceName, bool quoted) {
  // Inside double quotes the shell reads \" and \\ as Quote means them but
  // expands $, ` and !, and Quote's other escapes mean nothing to it; a path
  // needing any of those, or holding "%", goes in single quotes instead.
  std::string word = platform::text::Quote(bin);
  size_t escaped = 0;
  for (char c : bin) escaped += (c == '"' || c == '\\') ? 1 : 0;
  bool doubleQuotable = quoted && !bin.empty() && word.size() == bin.size() + 2 + escaped;
  for (unsigned char c : bin) {
    doubleQuotable =
        doubleQuotable && c >= 0x20 && c != 0x7f && c != '$' && c != '`' && c != '%' && c != '!';
  }
  if (!doubleQuotable) word = proxyShellWord(bin);
  return fmt::format("{} tunnel {} 12213 stdio", word, workspaceName);
}

std::string identityFileValue(const std::string& keyPath) {
  std::string out;
  for (char c : platform::text::Quote(keyPath)) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::string identityArgument(const std::string& keyPath) {
  if (keyPath.find('%') == std::string::npos) return "-i" + keyPath;
  return "-oIdentityFile=" + identityFileValue(keyPath);
}

Error writeSSHKey(const Context& ctx, const legacy::Client& client, const std::string& path) {
  auto key = client.SSHKey(ctx);
  if (!key.ok()) return key.error();
  // A key file we may not write to stays as it is, although replacing it
  // through the folder would succeed.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
    return errors::Make<platform::fsutil::PathError>("open", path, errno);
  }
  return platform::fsutil::WriteFileAtomic(path, key->private_key, 0600);
}

bool sshAvailable(const std::vector<legacy::GenericProvider>& providers) {
  for (const auto& p : providers) {
    sshSwitch sw;
    if (Error err = platform::json::Unmarshal(p.config.text, sw); !err.ok()) {
      clog::Log(clog::Error(
          fmt::format("Could not determine whether SSH is enabled for the workspace provider {}",
                      p.fields.name),
          "", clog::Causef("{}", err.text())));
      continue;
    }
    if (sw.ssh_enabled) return true;
  }
  return false;
}

bool validSSHWorkspaceName(const std::string& name) {
  // A leading "-" would let the name be taken for an option where it stands as an argument of the
  // tunnel command.
  if (name.empty() || name[0] == '-' || name[0] == '.') return false;
  for (unsigned char c : name) {
    if (!(std::isalnum(c) || c == '.' || c == '_' || c == '-')) return false;
  }
  return true;
}

}  // namespace jovix::cmd
