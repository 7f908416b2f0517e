// One-way sync of a local folder into a workspace folder: a full rsync first,
// then the local tree is watched and each 50 ms batch of changes is applied
// (rsync for created, written and renamed paths, a remote "rm -rf" for removed
// ones). rsync reaches the workspace through this program's own "sh" command;
// the remote commands go over the workspace's exec socket.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pkg/jovixsdk/legacy/client_interface.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/fswatch/fswatch.h"

namespace jovix::sync {

// The engine could not keep up; run it again from the start.
extern const Error ErrRestartSync;

// One change notification and when it was taken from the notification queue.
struct timedEvent {
  std::chrono::steady_clock::time_point CreatedAt;
  platform::fswatch::Event EventInfo;
};

// One batch reduced to one change per path.
class eventCache {
 public:
  // A remove cancels a pending create of the same path; otherwise the latest
  // event of a path wins.
  void Add(const timedEvent& ev);
  // Entries whose path is gone (or cannot be read) or is a folder.
  std::vector<timedEvent> SequentialEvents() const;
  // Entries whose path exists and is not a folder.
  std::vector<timedEvent> ConcurrentEvents() const;
  size_t size() const { return m_.size(); }

 private:
  std::unordered_map<std::string, timedEvent> m_;
};

// The settings of one folder sync; the engine never changes them. The writers
// and the reader are descriptors that stay the caller's.
struct Sync {
  bool Init = false;      // initial transfer only
  std::string LocalDir;   // absolute
  std::string RemoteDir;  // as the user typed it
  legacy::Workspace Workspace;
  std::shared_ptr<const legacy::Client> Client;
  int OutW = 1;                      // stdout of rsync and of the remote commands
  int ErrW = 2;                      // stderr of the remote commands
  int InputReader = 0;               // stdin of rsync
  bool IsInteractiveOutput = false;  // console titles only then

  // Sets up, transfers everything once and, unless Init, applies changes
  // until it is overloaded (ErrRestartSync) or ctx ends (its error; a running
  // rsync is killed). Never returns otherwise.
  Error Run(const Context& ctx) const;
  // The protocol-version text of the workspace's rsync (its line feed kept).
  Result<std::string> Version(const Context& ctx) const;

  // The steps, exposed for their tests.
  Error initSync(const Context& ctx) const;
  Error syncPaths(const Context& ctx, const std::string& src, const std::string& dst) const;
  Error remoteCmd(const Context& ctx, const std::string& prog,
                  const std::vector<std::string>& args) const;
  Result<std::string> convertPath(const std::string& local) const;
  Error handleCreate(const Context& ctx, const std::string& path) const;
  Error handleDelete(const Context& ctx, const std::string& path) const;
  Error handleRename(const Context& ctx, const std::string& path) const;
  void work(const Context& ctx, const timedEvent& ev) const;
  void workEventGroup(const Context& ctx, const std::vector<timedEvent>& batch) const;
};

// Copies one local file into the workspace: into remoteDir when that is a
// folder there (a trailing "/" names one), else as remoteDir itself.
Error SingleFile(const Context& ctx, const std::string& local, std::string remoteDir,
                 const legacy::Workspace& workspace, const legacy::Client& client);

// Writes the window-title sequence to standard output when interactive.
void setConsoleTitle(const std::string& title, bool interactive);

// s quoted as one word for a POSIX shell.
std::string ShellQuote(const std::string& s);

// The text after the first "protocol version " of the first line of a
// "rsync --version" answer, up to the next occurrence or the line's end (its
// line feed kept).
Result<std::string> ParseProtocolVersion(const std::string& output);

}  // namespace jovix::sync
