// Arbitrary bytes as the workspace binaries archive, unpacked into a fresh
// folder beside another one ("outside") that holds a file of its own. After
// each run nothing beside the two folders exists, the outside file is
// untouched and not linked from inside, every link inside resolves inside
// and no file is over its limit; the folders are removed afterwards.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "service/cli/bootstrap/bootstrap.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/tar_mutator.h"

namespace {

namespace fs = std::filesystem;
using jovix::fuzz::Fail;

constexpr std::string_view kSentinel = "left alone\n";
constexpr int64_t kMaxEntry = 64 * 1024;
constexpr int64_t kMaxTotal = 256 * 1024;

class memoryReader : public jovix::xio::Reader {
 public:
  explicit memoryReader(std::string_view data) : data_(data) {}
  jovix::Result<size_t> Read(std::span<char> buf) override {
    size_t n = std::min(buf.size(), data_.size());
    std::copy_n(data_.data(), n, buf.data());
    data_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view data_;
};

// One scratch folder below TMPDIR for the whole process, removed at its end.
struct Scratch {
  std::string dir = (fs::temp_directory_path() / "archive_extract_fuzz.XXXXXX").string();
  Scratch() {
    if (::mkdtemp(dir.data()) == nullptr) Fail("mkdtemp", dir);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const std::string& scratch() {
  static const Scratch s;
  return s.dir;
}

// Whether a link at depth (folders below the extraction folder) with this
// target stays inside, resolved by its text alone.
bool staysInside(std::string_view target, int depth) {
  if (target.empty() || target.front() == '/') return false;
  size_t start = 0;
  while (start <= target.size()) {
    size_t slash = target.find('/', start);
    if (slash == std::string_view::npos) slash = target.size();
    std::string_view part = target.substr(start, slash - start);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = slash + 1;
  }
  return true;
}

void checkTree(const fs::path& out, const struct stat& sentinel) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(out, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) Fail("lstat", p.string());
    if (st.st_dev == sentinel.st_dev && st.st_ino == sentinel.st_ino)
      Fail("outside file linked inside", p.string());
    int depth = it.depth();  // folders between out and the entry
    if (S_ISLNK(st.st_mode)) {
      std::error_code lec;
      std::string target = fs::read_symlink(p, lec).string();
      if (lec) Fail("readlink", p.string());
      if (!staysInside(target, depth)) Fail("link leads outside", p.string() + " -> " + target);
    } else if (S_ISREG(st.st_mode)) {
      if (st.st_size > kMaxEntry) Fail("file over its limit", p.string());
    } else if (!S_ISDIR(st.st_mode)) {
      Fail("device, pipe or socket made", p.string());
    }
  }
  if (ec) Fail("walk", ec.message());
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int) {
  size = LLVMFuzzerMutate(data, size, max_size);
  jovix::fuzz::FixTarChecksums(data, size);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fs::path run = fs::path(scratch()) / "run";
  fs::path out = run / "out";
  fs::path outside = run / "outside";
  std::error_code ec;
  fs::remove_all(run, ec);
  fs::create_directories(out);
  fs::create_directories(outside);
  fs::path sentinelPath = outside / "file";
  {
    int fd = ::open(sentinelPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 ||
        ::write(fd, kSentinel.data(), kSentinel.size()) != static_cast<ssize_t>(kSentinel.size())) {
      Fail("write sentinel", sentinelPath.string());
    }
    ::close(fd);
  }
  struct stat sentinel;
  if (::lstat(sentinelPath.c_str(), &sentinel) != 0) Fail("stat sentinel", sentinelPath.string());

  memoryReader r(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)jovix::bootstrap::ExtractTarGz(r, out.string(), {kMaxEntry, kMaxTotal});

  for (const auto& e : fs::directory_iterator(run)) {
    if (e.path() != out && e.path() != outside)
      Fail("entry made beside the folder", e.path().string());
  }
  for (const auto& e : fs::directory_iterator(outside)) {
    if (e.path() != sentinelPath) Fail("entry made in the other folder", e.path().string());
  }
  struct stat now;
  if (::lstat(sentinelPath.c_str(), &now) != 0 || !S_ISREG(now.st_mode) ||
      now.st_ino != sentinel.st_ino || now.st_size != static_cast<off_t>(kSentinel.size()) ||
      now.st_nlink != 1) {
    Fail("outside file changed", sentinelPath.string());
  }
  checkTree(out, sentinel);
  fs::remove_all(run, ec);
  return 0;
}
