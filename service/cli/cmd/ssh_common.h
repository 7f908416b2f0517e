// What the ssh command and the ssh configuration writer share: the program
// path for ProxyCommand lines, the ProxyCommand text, the private key file and
// the providers' SSH switch.
#pragma once

#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/client_interface.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::cmd {

// The private key file below home: home/.ssh/jovix_enterprise.
std::string sshKeyPath(const std::string& home);

// The running program's base name when $PATH finds this very program, else
// its full path; a warning is printed when $PATH misses it or finds another.
Result<std::string> binPath();

// s as one word for the shell OpenSSH runs a ProxyCommand with after
// expanding its %-tokens: as it is when plain, else single-quoted with "%"
// doubled.
std::string proxyShellWord(const std::string& s);

// "<bin> tunnel <workspace> 12213 stdio" with the program path as one shell
// word; quoted puts a path without shell or %-token specials in double quotes.
std::string proxyCommand(const std::string& bin, const std::string& workspaceName, bool quoted);

// The key path as OpenSSH's IdentityFile value: in double quotes with
// backslash escapes and with "%" doubled, since OpenSSH expands %-tokens
// in it.
std::string identityFileValue(const std::string& keyPath);

// The ssh argument naming the key: "-i" and the path, or, for a path with
// "%", the IdentityFile option (OpenSSH checks a -i path for the file before
// it expands %-tokens, so no spelling of such a path works there).
std::string identityArgument(const std::string& keyPath);

// Fetches the user's key pair and writes the private key to path (mode 0600,
// replaced atomically).
Error writeSSHKey(const Context& ctx, const legacy::Client& client, const std::string& path);

// Whether any provider allows SSH; a configuration that cannot be read is
// printed as an error and counts as not allowing it.
bool sshAvailable(const std::vector<legacy::GenericProvider>& providers);

// Workspace names go into host names and ProxyCommand lines that OpenSSH
// hands to a shell; only names of letters, digits, ".", "_" and "-" (not
// starting with "-" or ".") are used there.
bool validSSHWorkspaceName(const std::string& name);

}  // namespace jovix::cmd
