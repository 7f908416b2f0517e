/*
 * Wraps a few POSIX file calls and finds the user's standard folders. Failed system calls become a
 * PathError holding the operation, the path and the errno value, which IsNotExist can later find
 * through any wrapping. The folder lookups try the environment first and then fall back, and
 * UserConfigDir builds on HomeDir and Join.
 */
#include "platform/fsutil/fsutil.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <vector>

#include "platform/fd/fd.h"

namespace jovix::platform::fsutil {

using fd::Fd;

namespace {

// code is passed by value, so errno is read before building the error can change it.
Error PathFail(const char* op, const std::string& path, int code) {
  return errors::Make<PathError>(op, path, code);
}

}  // namespace

// The system's text with a lower-case first letter, like every other error
// text of the program ("open /x: no such file or directory").
std::string PathError::text() const {
  std::string msg = std::strerror(code_);
  if (!msg.empty() && msg[0] >= 'A' && msg[0] <= 'Z')
    msg[0] = static_cast<char>(msg[0] - 'A' + 'a');
  return op_ + " " + path_ + ": " + msg;
}

bool IsNotExist(const Error& err) {
  // The outermost PathError in the chain decides; an empty err gives false.
  const auto* p = errors::As<PathError>(err);
  return p && p->code() == ENOENT;
}

// Leaves one slash at the seam: "/tmp//" and "/x" give "/tmp/x". A lone "/" is kept, an empty a
// gives b without its leading slashes, and an empty b leaves a trailing slash.
std::string Join(std::string_view a, std::string_view b) {
  std::string out(a);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  if (!out.empty() && out.back() != '/') out += '/';
  while (!b.empty() && b.front() == '/') b.remove_prefix(1);
  out.append(b);
  return out;
}

Error MkdirAll(const std::string& path, mode_t mode) {
  if (path.empty()) return PathFail("mkdir", path, ENOENT);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return PathFail("mkdir", path, ENOTDIR);
  }
  // Parents first, shortest prefix up.
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  // For "/a/b/c/" end is 6 and slash is 4, so "/a/b" is made first. A slash at 0 or none at all
  // stops the recursion.
  size_t slash = path.rfind('/', end - 1);
  if (slash != std::string::npos && slash > 0) {
    if (auto err = MkdirAll(path.substr(0, slash), mode); !err.ok()) return err;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    // Saved because the stat below may overwrite errno.
    int e = errno;
    // Made meanwhile by someone else: fine when it is a folder.
    if (e == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return PathFail("mkdir", path, e);
  }
  return {};
}

Result<std::string> ReadFile(const std::string& path) {
  Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.get() < 0) return PathFail("open", path, errno);
  std::string out;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(f.get(), buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data arrived, so it is tried again.
      if (errno == EINTR) continue;
      return PathFail("read", path, errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

Error Remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return PathFail("remove", path, errno);
  return {};
}

Result<std::string> HomeDir() {
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when there is no fixed limit.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    // pw_dir points into buf, so the text is copied out before buf is freed.
    return std::string(found->pw_dir);
  }
  return errors::New("home folder not found: $HOME is not set and the user has no home entry");
}

std::string TempDir() {
  if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
  return "/tmp";
}

Result<std::string> UserConfigDir() {
  // A relative value is ignored as if unset.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') return std::string(x);
  auto home = HomeDir();
  if (!home.ok()) return errors::Wrap(home.error(), "application-data folder");
  return Join(*home, ".config");
}

}  // namespace jovix::platform::fsutil
