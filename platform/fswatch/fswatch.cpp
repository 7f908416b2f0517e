/*
 * Follows a folder tree with one inotify watch per folder and turns the kernel's events into calls
 * of the sink. Start places the first watches before the thread exists; from then on only the
 * thread's loop reads events, changes the two maps and calls the sink, so the maps need no lock.
 * One map turns an event's watch number into a folder path, the other finds the watches to drop
 * when a folder moves away. To stop, the destructor writes to an eventfd that the loop polls
 * beside inotify, then joins the thread.
 */
#include "platform/fswatch/fswatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>

namespace jovix::platform::fswatch {

namespace {

// Lowers the first letter so the reason reads well after a colon: "No such file or directory"
// becomes "no such file or directory".
std::string Reason(int code) {
  std::string msg = std::strerror(code);
  if (!msg.empty() && msg[0] >= 'A' && msg[0] <= 'Z')
    msg[0] = static_cast<char>(msg[0] - 'A' + 'a');
  return msg;
}

// What every watched folder asks the kernel for; ops only filters what is
// reported, the rest keeps the tree of watches up to date.
constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                           IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// The root folder already ends in a slash: "/" and "etc" give "/etc", not "//etc".
std::string JoinPath(const std::string& dir, const char* name) {
  if (dir == "/") return dir + name;
  return dir + "/" + name;
}

}  // namespace

std::string OpName(uint32_t op) {
  switch (op) {
    case Create: return "create";
    case Remove: return "remove";
    case Write: return "write";
    case Rename: return "rename";
    case Overflow: return "overflow";
  }
  // Reached for a value that is no single known kind: Create | Remove is 3 and gives "op(3)".
  return "op(" + std::to_string(op) + ")";
}

struct Watcher::Impl {
  int ifd = -1;
  int efd = -1;
  uint32_t ops = 0;
  std::function<void(const Event&)> sink;
  std::unordered_map<int, std::string> byWd;
  std::map<std::string, int> byPath;
  std::jthread thread;

  // The loop must have ended by now, since it uses both descriptors: Watcher's destructor joins
  // the thread first, and a failed Start never had one. The -1 defaults keep a half-built Impl
  // from closing what was never opened.
  ~Impl() {
    if (ifd >= 0) ::close(ifd);
    if (efd >= 0) ::close(efd);
  }

  // The root may be a link to a folder; links below it are not followed.
  Error Add(const std::string& path, bool root) {
    int wd = ::inotify_add_watch(ifd, path.c_str(), root ? kMask & ~IN_DONT_FOLLOW : kMask);
    if (wd < 0) return errors::New("inotify_add_watch " + path + ": " + Reason(errno));
    // The kernel returns the same number for a folder it already watches, so the entry under the
    // older path goes and later events carry the newer one.
    auto old = byWd.find(wd);
    if (old != byWd.end()) byPath.erase(old->second);
    byWd[wd] = path;
    byPath[path] = wd;
    return {};
  }

  // Watches dir and every folder below it. Below the root, folders that vanish
  // meanwhile are skipped.
  Error AddTree(const std::string& dir, bool root) {
    // The watch comes before the listing. A subfolder made in between is then listed, reported as
    // an event, or both; the other way round it could be missed.
    if (Error err = Add(dir, root); !err.ok()) return root ? err : Error{};
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (root ? 0 : O_NOFOLLOW));
    if (fd < 0) return {};
    DIR* d = ::fdopendir(fd);
    if (!d) {
      ::close(fd);
      return {};
    }
    // Names are collected and the folder closed before going deeper, so the descent does not hold
    // one open descriptor per level.
    std::vector<std::string> subdirs;
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      bool is_dir = e->d_type == DT_DIR;
      // Some file systems do not fill in the type, so it is looked up, without following a link.
      if (e->d_type == DT_UNKNOWN) {
        struct stat st {};
        is_dir = ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      if (is_dir) subdirs.push_back(JoinPath(dir, e->d_name));
    }
    ::closedir(d);
    for (const auto& s : subdirs) (void)AddTree(s, false);
    return {};
  }

  // A watch stays with its folder when that is moved, and would go on reporting changes under the
  // old path.
  void DropTree(const std::string& dir) {
    auto it = byPath.lower_bound(dir);
    while (it != byPath.end() &&
           (it->first == dir || it->first.compare(0, dir.size() + 1, dir + "/") == 0)) {
      ::inotify_rm_watch(ifd, it->second);
      // Events of this watch that are still queued find no entry in Handle and are dropped there.
      byWd.erase(it->second);
      it = byPath.erase(it);
    }
  }

  void Emit(std::string path, uint32_t op) {
    if (op != Overflow && !(ops & op)) return;
    sink(Event{std::move(path), op});
  }

  void Handle(const inotify_event& ev) {
    // Has to come before the lookup: an overflow event belongs to no watch and would be thrown
    // away there.
    if (ev.mask & IN_Q_OVERFLOW) {
      Emit("", Overflow);
      return;
    }
    auto it = byWd.find(ev.wd);
    if (it == byWd.end()) return;
    // The kernel sends this after a watch has ended, for instance because its folder was deleted.
    if (ev.mask & IN_IGNORED) {
      byPath.erase(it->second);
      byWd.erase(it);
      return;
    }
    if (ev.len == 0) return;  // about the folder itself; its parent reports it
    std::string path = JoinPath(it->second, ev.name);
    bool is_dir = ev.mask & IN_ISDIR;
    if (ev.mask & IN_CREATE) {
      // Watches are placed before the sink hears of the folder, so what the sink or its listeners
      // then create inside is seen.
      if (is_dir) (void)AddTree(path, false);
      Emit(std::move(path), Create);
    } else if (ev.mask & IN_MODIFY) {
      Emit(std::move(path), Write);
    } else if (ev.mask & IN_DELETE) {
      Emit(std::move(path), Remove);
    } else if (ev.mask & IN_MOVED_FROM) {
      // For a move within the tree, this drops the watches under the old path and the matching
      // IN_MOVED_TO places them under the new one.
      if (is_dir) DropTree(path);
      Emit(std::move(path), Rename);
    } else if (ev.mask & IN_MOVED_TO) {
      if (is_dir) (void)AddTree(path, false);
      Emit(std::move(path), Rename);
    }
  }

  void Loop() {
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
      pollfd fds[2] = {{ifd, POLLIN, 0}, {efd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Checked before the inotify descriptor, so a stop request is not held up by changes still
      // waiting.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      ssize_t n = ::read(ifd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return;
      }
      for (ssize_t off = 0; off < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
        Handle(*ev);
        // Records vary in length: len counts the name with its padding, so a 16-byte header with
        // len 16 moves on by 32.
        off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
  }
};

Watcher::Watcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Watcher::~Watcher() {
  // An eventfd takes exactly eight bytes, and a value above zero makes it readable, which wakes
  // the poll.
  uint64_t one = 1;
  (void)!::write(impl_->efd, &one, sizeof one);
  if (impl_->thread.joinable()) impl_->thread.join();
}

Result<std::unique_ptr<Watcher>> Watcher::Start(const std::string& root, uint32_t ops,
                                                std::function<void(const Event&)> sink) {
  auto impl = std::make_unique<Impl>();
  impl->ops = ops;
  impl->sink = std::move(sink);
  impl->ifd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (impl->ifd < 0) return errors::New("inotify_init: " + Reason(errno));
  impl->efd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl->efd < 0) return errors::New("eventfd: " + Reason(errno));
  // Trailing slashes go, so "/srv/data/" is stored as "/srv/data" and joined paths get a single
  // slash; "/" itself stays.
  std::string dir = root;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (Error err = impl->AddTree(dir, true); !err.ok()) return err;
  // Stays valid after the move below, which hands over ownership but leaves the Impl where it is.
  Impl* p = impl.get();
  impl->thread = std::jthread([p] { p->Loop(); });
  return std::make_unique<Watcher>(std::move(impl));
}

}  // namespace jovix::platform::fswatch
