// Safe unpacking of a gzip-compressed tar: every path is resolved below one
// folder descriptor, component by component, without following links.

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/fd/fd.h"
#include "platform/text/quote.h"
#include "service/cli/bootstrap/bootstrap.h"

namespace jovix::bootstrap {

namespace errors = platform::errors;
using platform::fd::Fd;
using platform::text::Quote;

namespace {

Error sysErr(const std::string& op, const std::string& path, int code) {
  return errors::New(fmt::format("{} {}: {}", op, path, std::strerror(code)));
}

// The components of an entry name, or an error for names that could leave
// the folder. "./a//b/" gives {"a", "b"}; "." gives {}.
Result<std::vector<std::string>> splitName(const std::string& name) {
  if (name.empty()) return errors::New("refusing an entry without a name");
  if (name.front() == '/')
    return errors::New(fmt::format("refusing absolute path {}", Quote(name)));
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound includes size itself: for "a/" the second round starts at 2, finds an empty part and
  // drops it, and start = 3 ends the loop.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(start, slash - start);
    // Refused wherever it stands, even in "a/../b", which would stay inside; callers can then
    // count each part as one folder deeper.
    if (part == "..") return errors::New(fmt::format("refusing path {} with \"..\"", Quote(name)));
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

// Opens (creating when missing) the folders parts[0..n) below root.
Result<Fd> openParent(int root, const std::vector<std::string>& parts, size_t n,
                      const std::string& name) {
  // A duplicate gives cur a descriptor of its own to replace on the way down, while root stays
  // open for the next entry. With n = 0 the duplicate itself is returned.
  Fd cur(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (cur.get() < 0) return sysErr("dup", name, errno);
  for (size_t i = 0; i < n; ++i) {
    if (::mkdirat(cur.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST)
      return sysErr("mkdir", name, errno);
    // mkdirat accepts whatever already has this name, so the kind is settled here: O_NOFOLLOW with
    // O_DIRECTORY makes a symbolic link or a file fail, and each step goes down into a real
    // folder.
    Fd next(::openat(cur.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      if (errno == ELOOP || errno == ENOTDIR) {
        return errors::New(
            fmt::format("refusing {}: {} is not a folder", Quote(name), Quote(parts[i])));
      }
      return sysErr("open", name, errno);
    }
    cur = std::move(next);
  }
  return cur;
}

// Removes a file or link in the way; a folder stays.
Error clearPlace(int dir, const std::string& last, const std::string& name) {
  // Without AT_REMOVEDIR unlinkat removes no folder, and it removes a link itself rather than its
  // target. A missing name is fine, since the place is then already free.
  if (::unlinkat(dir, last.c_str(), 0) != 0 && errno != ENOENT) {
    if (errno == EISDIR)
      return errors::New(fmt::format("refusing {}: a folder is in the way", Quote(name)));
    return sysErr("unlink", name, errno);
  }
  return {};
}

// State shared with readCallback through libarchive's data pointer. err keeps the reader's own
// error so that it can be returned in place of libarchive's message.
struct Source {
  xio::Reader* r;
  std::array<char, 64 * 1024> buf;
  Error err;
};

// Hands libarchive the next block by pointer into buf, which the next call overwrites. A read of 0
// bytes tells libarchive that the input has ended, and -1 that it failed.
la_ssize_t readCallback(struct archive* a, void* data, const void** out) {
  auto* src = static_cast<Source*>(data);
  auto n = src->r->Read(std::span<char>(src->buf.data(), src->buf.size()));
  if (!n.ok()) {
    src->err = n.error();
    archive_set_error(a, EIO, "%s", n.error().text().c_str());
    return -1;
  }
  *out = src->buf.data();
  return static_cast<la_ssize_t>(*n);
}

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

}  // namespace

Error ExtractTarGz(xio::Reader& r, const std::string& dir, ExtractLimits limits) {
  // O_NOFOLLOW is absent here, so dir itself may be a symbolic link; the ban on links begins below
  // it.
  Fd root(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) return sysErr("open", dir, errno);

  ArchivePtr a(archive_read_new(), archive_read_free);
  if (!a) return errors::New("out of memory");
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_gnutar(a.get());
  // Lets an empty body get through the open, so that the filter check below refuses it with its
  // own message.
  archive_read_support_format_empty(a.get());
  auto src = std::make_unique<Source>();
  src->r = &r;
  // The reader's error goes first: a dropped connection is then reported as such and not as a
  // damaged archive.
  auto failure = [&]() -> Error {
    if (!src->err.ok()) return src->err;
    const char* msg = archive_error_string(a.get());
    return errors::New(msg ? msg : "unreadable archive");
  };
  if (archive_read_open(a.get(), src.get(), nullptr, readCallback, nullptr) != ARCHIVE_OK)
    return failure();
  // A plain tar or an empty body is no binaries archive, however well it
  // unpacks.
  if (archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP) {
    if (!src->err.ok()) return src->err;
    return errors::New("the archive is not gzip-compressed");
  }

  int64_t total = 0;
  std::array<char, 64 * 1024> buf;
  for (;;) {
    struct archive_entry* entry = nullptr;
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) return {};
    // A warning still comes with a usable entry, so unpacking goes on. An error ends it at once
    // and leaves in place what was already unpacked.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return failure();

    const char* rawName = archive_entry_pathname(entry);
    std::string name = rawName ? rawName : "";
    auto parts = splitName(name);
    if (!parts.ok()) return parts.error();
    const char* hardlink = archive_entry_hardlink(entry);
    mode_t type = archive_entry_filetype(entry);
    // Drops the set-user-ID, set-group-ID and sticky bits.
    mode_t perm = archive_entry_perm(entry) & 0777;
    if (parts->empty()) {
      if (type == AE_IFDIR) continue;  // the folder itself
      return errors::New(fmt::format("refusing entry {} without a file name", Quote(name)));
    }
    const std::string& last = parts->back();
    auto parent = openParent(root.get(), *parts, parts->size() - 1, name);
    if (!parent.ok()) return parent.error();
    int pfd = parent->get();

    // Tested before the type, because a hard link entry can carry the type of a regular file while
    // it has no data of its own.
    if (hardlink) {
      std::string target = hardlink;
      // A hard link names its target from the top of the archive, not from the link's folder, so
      // it takes the same checks as an entry name.
      auto tparts = splitName(target);
      if (!tparts.ok()) return tparts.error();
      if (tparts->empty())
        return errors::New(fmt::format("refusing link {} to the folder", Quote(name)));
      auto tparent = openParent(root.get(), *tparts, tparts->size() - 1, target);
      if (!tparent.ok()) return tparent.error();
      // A hard link to a symbolic link would copy the link's text to another
      // folder depth, where it can lead outside: only plain files are linked.
      struct stat tst;
      if (::fstatat(tparent->get(), tparts->back().c_str(), &tst, AT_SYMLINK_NOFOLLOW) != 0) {
        return sysErr("stat", target, errno);
      }
      if (!S_ISREG(tst.st_mode)) {
        return errors::New(
            fmt::format("refusing link {} to {}: not a plain file", Quote(name), Quote(target)));
      }
      if (Error err = clearPlace(pfd, last, name); !err.ok()) return err;
      if (::linkat(tparent->get(), tparts->back().c_str(), pfd, last.c_str(), 0) != 0) {
        return sysErr("link", name, errno);
      }
      continue;
    }

    switch (type) {
      case AE_IFDIR: {
        // The owner keeps full access whatever the archive says, since later entries may go into
        // this folder: 0555 becomes 0755 before the umask. A folder that is already there keeps
        // its mode.
        if (::mkdirat(pfd, last.c_str(), perm | 0700) != 0 && errno != EEXIST)
          return sysErr("mkdir", name, errno);
        struct stat st;
        // mkdirat gives EEXIST for a file or link too, so the kind is looked up without following
        // it.
        if (::fstatat(pfd, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
          return sysErr("stat", name, errno);
        if (!S_ISDIR(st.st_mode)) {
          return errors::New(
              fmt::format("refusing {}: something other than a folder is in the way", Quote(name)));
        }
        break;
      }
      case AE_IFLNK: {
        std::string target = archive_entry_symlink(entry) ? archive_entry_symlink(entry) : "";
        // The link's target, resolved from the link's own folder, must stay
        // inside the folder.
        bool leaves = target.empty() || target.front() == '/';
        // Folders between dir and the link. For "a/b/out" it starts at 2, and
        // "../../x/../../outside" takes it to 1, 0, 1, 0 and -1, where the link is refused.
        int depth = static_cast<int>(parts->size()) - 1;
        size_t start = 0;
        while (!leaves && start <= target.size()) {
          size_t slash = target.find('/', start);
          if (slash == std::string::npos) slash = target.size();
          std::string part = target.substr(start, slash - start);
          if (part == "..") {
            if (--depth < 0) leaves = true;
          } else if (!part.empty() && part != ".") {
            ++depth;
          }
          start = slash + 1;
        }
        if (leaves) {
          return errors::New(
              fmt::format("refusing link {} to {} outside the folder", Quote(name), Quote(target)));
        }
        if (Error err = clearPlace(pfd, last, name); !err.ok()) return err;
        if (::symlinkat(target.c_str(), pfd, last.c_str()) != 0)
          return sysErr("symlink", name, errno);
        break;
      }
      case AE_IFREG: {
        int64_t size = archive_entry_size(entry);
        // The announced size stops an oversized file before the old one is removed; the bytes are
        // counted again as they arrive.
        if (size > limits.max_entry) {
          return errors::New(fmt::format("refusing {}: {} bytes is over the limit of {}",
                                         Quote(name), size, limits.max_entry));
        }
        if (Error err = clearPlace(pfd, last, name); !err.ok()) return err;
        // O_EXCL insists on a new file, so nothing is written into an existing one or through a
        // link. The umask still applies to perm.
        Fd out(::openat(pfd, last.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        perm));
        if (out.get() < 0) return sysErr("open", name, errno);
        int64_t written = 0;
        for (;;) {
          la_ssize_t n = archive_read_data(a.get(), buf.data(), buf.size());
          if (n < 0) return failure();
          if (n == 0) break;
          // Counted before writing, so the block that passes a limit is not written.
          written += n;
          total += n;
          if (written > limits.max_entry) {
            return errors::New(fmt::format("refusing {}: over the limit of {} bytes", Quote(name),
                                           limits.max_entry));
          }
          if (total > limits.max_total) {
            return errors::New(fmt::format("refusing {}: the archive holds over {} bytes",
                                           Quote(name), limits.max_total));
          }
          for (const char* p = buf.data(); n > 0;) {
            ssize_t w = ::write(out.get(), p, static_cast<size_t>(n));
            if (w < 0) {
              if (errno == EINTR) continue;
              return sysErr("write", name, errno);
            }
            p += w;
            n -= w;
          }
        }
        // Closed by hand so that a write error reported only at close is not lost.
        if (::close(out.release()) != 0) return sysErr("close", name, errno);
        break;
      }
      default:
        // Devices, pipes and sockets have no place in a binaries archive.
        break;
    }
  }
}

}  // namespace jovix::bootstrap
