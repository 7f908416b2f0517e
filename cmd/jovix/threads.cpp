/*
 * Lists the threads of the running process by walking /proc/self/task, whose numeric entries are
 * thread ids, and reading each thread's stat file for its name and state. The count and the
 * listing take separate directory snapshots, so they can disagree when a thread starts or exits in
 * between. A directory that can't be opened gives a count of 0 and an empty listing.
 */
#include "cmd/jovix/threads.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text/quote.h"

namespace jovix::entry {
namespace {

std::vector<int> ThreadIDs() {
  std::vector<int> ids;
  DIR* d = ::opendir("/proc/self/task");
  if (!d) return ids;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] >= '0' && e->d_name[0] <= '9') ids.push_back(std::atoi(e->d_name));
  }
  ::closedir(d);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string ReadSmallFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[512];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int ThreadCount() { return static_cast<int>(ThreadIDs().size()); }

std::string ThreadList() {
  std::string out;
  for (int tid : ThreadIDs()) {
    // "<tid> (<name>) <state> ..."; the name may hold blanks and parentheses.
    std::string stat = ReadSmallFile("/proc/self/task/" + std::to_string(tid) + "/stat");
    // The first '(' and the last ')' bound the name: "7 (a) b) S 1" gives the name "a) b" and the
    // state "S".
    size_t open = stat.find('(');
    size_t close = stat.rfind(')');
    // A thread that exits after the directory scan leaves nothing to read, and its line then shows
    // "?" for both values.
    std::string name = "?";
    std::string state = "?";
    if (open != std::string::npos && close != std::string::npos && close > open) {
      name = stat.substr(open + 1, close - open - 1);
      if (close + 2 < stat.size()) state = stat.substr(close + 2, 1);
    }
    out += "thread " + std::to_string(tid) + " " + platform::text::Quote(name) + " " + state + "\n";
  }
  return out;
}

}  // namespace jovix::entry
