// The session files: the deployment URL and the session token, each kept as
// its bare value in a file of the per-user session folder "jovix".
//
// On Linux the folder is "$XDG_CONFIG_HOME/jovix" when XDG_CONFIG_HOME is an
// absolute path, else "~/.config/jovix". It is looked up at each operation,
// so tests point it at a temporary folder through XDG_CONFIG_HOME.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace jovix::config {

// The session folder (not created here).
Result<std::string> Folder();

// One file of the session folder, named by its value.
class File {
 public:
  explicit File(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  // The session folder joined with the name.
  Result<std::string> Path() const;

  // The whole content, byte for byte. Creates the folder (and missing
  // parents, 0750) first, even when the file is missing.
  Result<std::string> Read() const;
  // Replaces the content: the folder is created (0750), the value goes to a
  // temporary file in it with mode 0600 that is renamed over the file, so the
  // mode is 0600 whatever it was before and no old byte survives (a file that
  // is not plain or has more names is written in place; see WriteFileAtomic).
  Error Write(std::string_view value) const;
  // Removes the file; a missing file is an error. The folder is not created.
  Error Delete() const;

 private:
  std::string name_;
};

inline const File URL{"url"};          // the deployment URL
inline const File Session{"session"};  // the session token

}  // namespace jovix::config
