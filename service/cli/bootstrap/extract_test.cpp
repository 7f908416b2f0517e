/*
 * Checks unpacking against archives built in memory with libarchive: tgz turns a list of entries
 * into bytes, stringReader feeds them to ExtractTarGz, and the tests look at the folder and the
 * error. Each test works below a temporary folder of its own, with the unpack folder one level
 * down, so that a file that escaped by one level would land beside it and not elsewhere in the
 * system. The escape cases compare the full error text, which ties each of them to the check it is
 * meant for.
 */
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "service/cli/bootstrap/bootstrap.h"

namespace jovix::bootstrap {
namespace {

namespace fsys = std::filesystem;

// One archive member. A hard link is a regular file entry with hardlink set, and its content is
// then left out.
struct Entry {
  std::string path;
  std::string content = {};
  mode_t type = AE_IFREG;
  mode_t perm = 0644;
  std::string link = {};      // symbolic link target
  std::string hardlink = {};  // hard link target
};

std::string tgz(const std::vector<Entry>& entries, bool gzip = true) {
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  if (gzip) archive_write_add_filter_gzip(a);
  // The finished archive has to fit in this 1 MiB.
  std::vector<char> buf(1 << 20);
  size_t used = 0;
  archive_write_open_memory(a, buf.data(), buf.size(), &used);
  for (const auto& e : entries) {
    struct archive_entry* ae = archive_entry_new();
    archive_entry_set_pathname(ae, e.path.c_str());
    archive_entry_set_filetype(ae, e.type);
    archive_entry_set_perm(ae, e.perm);
    if (!e.link.empty()) archive_entry_set_symlink(ae, e.link.c_str());
    if (!e.hardlink.empty()) archive_entry_set_hardlink(ae, e.hardlink.c_str());
    // Only a regular file that is no hard link carries data; the others announce a size of 0.
    bool data = e.type == AE_IFREG && e.hardlink.empty();
    archive_entry_set_size(ae, data ? static_cast<la_int64_t>(e.content.size()) : 0);
    archive_write_header(a, ae);
    if (data) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(ae);
  }
  // Closing writes out the end of the archive, so used is final only after it.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buf.data(), used);
}

class stringReader : public xio::Reader {
 public:
  explicit stringReader(std::string s) : s_(std::move(s)) {}
  Result<size_t> Read(std::span<char> buf) override {
    // Once the string is used up n is 0, which ExtractTarGz passes on as the end of input.
    size_t n = std::min(buf.size(), s_.size() - pos_);
    std::copy_n(s_.data() + pos_, n, buf.data());
    pos_ += n;
    return n;
  }

 private:
  std::string s_;
  size_t pos_ = 0;
};

class failingReader : public xio::Reader {
 public:
  Result<size_t> Read(std::span<char>) override {
    return platform::errors::New("connection reset");
  }
};

class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and counter keep apart tests that run in one process or side by side.
    base_ = fsys::temp_directory_path() / fmt::format("extract-test-{}-{}", ::getpid(), counter_++);
    dir_ = base_ / "target";
    fsys::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fsys::remove_all(base_, ec);
  }
  Error extract(const std::vector<Entry>& entries, ExtractLimits limits = {}) {
    stringReader r(tgz(entries));
    return ExtractTarGz(r, dir_.string(), limits);
  }
  std::string read(const fsys::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  static inline int counter_ = 0;
  fsys::path base_, dir_;
};

TEST_F(ExtractTest, UnpacksTheLayout) {
  ASSERT_TRUE(
      extract({
                  {"./", "", AE_IFDIR, 0755},
                  {"init", "#!/bin/sh\n", AE_IFREG, 0755},
                  {"jovix-cli/", "", AE_IFDIR, 0755},
                  {"jovix-cli/jovix", "binary", AE_IFREG, 0755},
                  {"plexide/bin/plexide", "ide", AE_IFREG, 0700},  // parents made on the way
                  {"plexide/current", "", AE_IFLNK, 0777, "bin/plexide"},
                  {"plexide/bin/alias", "", AE_IFREG, 0644, "", "plexide/bin/plexide"},
                  {"VERSION", "1\n"},
              })
          .ok());
  EXPECT_EQ(read(dir_ / "init"), "#!/bin/sh\n");
  EXPECT_EQ(read(dir_ / "jovix-cli/jovix"), "binary");
  // Reads through the link, which shows that it resolves inside the folder.
  EXPECT_EQ(read(dir_ / "plexide/current"), "ide");
  EXPECT_EQ(read(dir_ / "plexide/bin/alias"), "ide");
  EXPECT_EQ(fsys::read_symlink(dir_ / "plexide/current"), "bin/plexide");
  EXPECT_EQ(::access((dir_ / "jovix-cli/jovix").c_str(), X_OK), 0);
  EXPECT_NE(::access((dir_ / "VERSION").c_str(), X_OK), 0);

  // Unpacking again replaces the files.
  ASSERT_TRUE(extract({{"jovix-cli/jovix", "newer", AE_IFREG, 0755}}).ok());
  EXPECT_EQ(read(dir_ / "jovix-cli/jovix"), "newer");
}

TEST_F(ExtractTest, RefusesEscapes) {
  // Several cases name this folder as their way out; it must still be empty after each case.
  fsys::create_directories(base_ / "outside");
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"absolute", {{"/etc/evil", "x"}}, "refusing absolute path \"/etc/evil\""},
      {"dot dot", {{"a/../../evil", "x"}}, "refusing path \"a/../../evil\" with \"..\""},
      {"link out",
       {{"out", "", AE_IFLNK, 0777, "../outside"}},
       "refusing link \"out\" to \"../outside\" outside the folder"},
      {"absolute link",
       {{"out", "", AE_IFLNK, 0777, "/tmp"}},
       "refusing link \"out\" to \"/tmp\" outside the folder"},
      {"deep link out",
       {{"a/b/out", "", AE_IFLNK, 0777, "../../x/../../outside"}},
       "refusing link \"a/b/out\" to \"../../x/../../outside\" outside the folder"},
      // A link that stays inside may still not be written through.
      {"through link",
       {{"sub/", "", AE_IFDIR, 0755}, {"via", "", AE_IFLNK, 0777, "sub"}, {"via/file", "x"}},
       "refusing \"via/file\": \"via\" is not a folder"},
      {"hard link out",
       {{"h", "", AE_IFREG, 0644, "", "../outside/f"}},
       "refusing path \"../outside/f\" with \"..\""},
      // The link's text, copied one folder up, would lead outside.
      {"hard link to a link",
       {{"a/b/", "", AE_IFDIR, 0755},
        {"a/b/l", "", AE_IFLNK, 0777, "../../x"},
        {"l2", "", AE_IFREG, 0644, "", "a/b/l"}},
       "refusing link \"l2\" to \"a/b/l\": not a plain file"},
      {"too large",
       {{"big", std::string(2000, 'x')}},
       "refusing \"big\": 2000 bytes is over the limit of 1000"},
      {"too much",
       {{"a", std::string(900, 'x')}, {"b", std::string(900, 'x')}},
       "refusing \"b\": the archive holds over 1500 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, since a refused archive leaves behind what came before the
    // refused entry.
    fsys::remove_all(dir_);
    fsys::create_directories(dir_);
    // At most 1000 bytes a file and 1500 in all. The single file of 2000 fails on its announced
    // size; two of 900 each pass that limit, and the second brings the sum to 1800.
    Error err = extract(c.entries, ExtractLimits{1000, 1500});
    ASSERT_FALSE(err.ok());
    EXPECT_EQ(err.text(), c.want);
    EXPECT_TRUE(fsys::is_empty(base_ / "outside"));
  }
  EXPECT_FALSE(fsys::exists("/etc/evil"));
}

TEST_F(ExtractTest, BrokenInput) {
  // Half of the compressed bytes still start as a valid gzip stream, so the failure comes from the
  // missing rest.
  std::string whole = tgz({{"a", std::string(100000, 'a')}});
  stringReader cut(whole.substr(0, whole.size() / 2));
  EXPECT_FALSE(ExtractTarGz(cut, dir_.string()).ok());

  stringReader notGzip("plain text, not an archive");
  EXPECT_FALSE(ExtractTarGz(notGzip, dir_.string()).ok());

  failingReader broken;
  // The reader's own text must come back, not one made up by libarchive.
  Error err = ExtractTarGz(broken, dir_.string());
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.text(), "connection reset");

  // A gzip-compressed tar without entries is accepted, unlike a body of no bytes below.
  stringReader empty(tgz({}));
  EXPECT_TRUE(ExtractTarGz(empty, dir_.string()).ok());

  // Well-formed, but not what a binaries archive is: refused, nothing written.
  for (std::string body : {tgz({{"f", "x"}}, false), std::string()}) {
    stringReader r(body);
    Error err = ExtractTarGz(r, dir_.string());
    ASSERT_FALSE(err.ok()) << body.size();
    EXPECT_EQ(err.text(), "the archive is not gzip-compressed");
    EXPECT_TRUE(fsys::is_empty(dir_));
  }

  stringReader any(tgz({{"f", "x"}}));
  // ExtractTarGz does not create the folder, and the error names the call, the path and the
  // system's reason.
  Error missing = ExtractTarGz(any, (base_ / "missing").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.text(), "open " + (base_ / "missing").string() + ": No such file or directory");
}

}  // namespace
}  // namespace jovix::bootstrap
