#include "service/cli/cmd/update.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/fsutil/fsutil.h"
#include "service/cli/clog/capture_test.h"
#include "service/cli/clog/clog.h"

namespace jovix::cmd {
namespace {

namespace semver = platform::semver;
namespace fsys = std::filesystem;

semver::Version V(const char* text) {
  auto v = semver::Parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : semver::Version{};
}

TEST(UpdateVersionTest, HotfixAndTag) {
  struct Case {
    const char* in;
    int64_t hotfix;
    const char* hotfixText;
    const char* tag;
  };
  const Case cases[] = {
      {"v1.2", -1, "", "1.2.0"},
      {"1.2.3+cli.4", 4, "+cli.4", "1.2.3+cli.4"},
      {"1.2.3+CLI.12.g1a2b", 12, "+cli.12", "1.2.3+cli.12"},
      {"1.2.3-rc.1+abc.cli.7", 7, "+cli.7", "1.2.3-rc.1+cli.7"},
      {"1.2.3+commit.abcdef", -1, "", "1.2.3"},
      {"1.2.3+cli.x.cli.3", 3, "+cli.3", "1.2.3+cli.3"},
      {"1.2.3+cli.99999999999999999999", -1, "+cli.99999999999999999999",
       "1.2.3+cli.99999999999999999999"},
  };
  for (const auto& c : cases) {
    auto v = V(c.in);
    EXPECT_EQ(hotfixNumber(v), c.hotfix) << c.in;
    EXPECT_EQ(hotfixVersion(v), c.hotfixText) << c.in;
    EXPECT_EQ(releaseTag(v), c.tag) << c.in;
  }
}

TEST(UpdateVersionTest, Compare) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  // Precedence decides before the hotfix: 1.2.3-rc.1+cli.9 stays below 1.2.3. Hotfixes compare as
  // numbers, so 2 is below 10, and other build metadata has no effect.
  const Case cases[] = {
      {"1.2.3", "1.2.3", 0},
      {"1.2.3", "1.2.3+cli.1", -1},  // absent hotfix counts as -1
      {"1.2.3+cli.2", "1.2.3+cli.10", -1},
      {"1.2.3+cli.2", "1.2.3+CLI.2.other", 0},
      {"1.2.4", "1.2.3+cli.9", 1},
      {"1.2.3-rc.1+cli.9", "1.2.3", -1},
      {"v1.2", "1.2.0+build", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compareVersions(V(c.a), V(c.b)), c.want) << c.a << " vs " << c.b;
    // The swapped order must give the negated result, so each row also checks that the comparison
    // is antisymmetric.
    EXPECT_EQ(compareVersions(V(c.b), V(c.a)), -c.want) << c.b << " vs " << c.a;
  }
}

TEST(UpdatePathTest, HasFilePathPrefix) {
  struct Case {
    const char* path;
    const char* prefix;
    bool want;
  };
  const Case cases[] = {
      {"/var/tmp/jovix", "/var/tmp/jovix", true},
      {"/var/tmp/jovix/jovix", "/var/tmp/jovix", true},
      {"/var/tmp/jovixx/jovix", "/var/tmp/jovix", false},
      {"/usr/local/bin/jovix", "/usr/local/", true},
      {"/usr/local", "/usr/local/", false},
      {"/usr/bin/jovix", "", true},
      {"/opt/homebrew/bin/jovix", "/opt/homebrew", true},
      {"/Opt/homebrew/bin", "/opt/homebrew", false},
      {"/home/u/jovix", "C:\\Windows\\", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasFilePathPrefix(c.path, c.prefix), c.want) << c.path << " under " << c.prefix;
}

// Archives built in memory ---------------------------------------------------

struct Entry {
  std::string path;
  std::string content;
  mode_t type = AE_IFREG;
  std::string link = {};
};

// Writes the entries in the order given, which matters to tests where several entries share a
// name. The finished archive must fit in the 1 MiB buffer.
std::string buildArchive(bool zip, const std::vector<Entry>& entries) {
  struct archive* a = archive_write_new();
  if (zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
  }
  std::vector<char> buf(1 << 20);
  size_t used = 0;
  archive_write_open_memory(a, buf.data(), buf.size(), &used);
  for (const auto& e : entries) {
    struct archive_entry* ae = archive_entry_new();
    archive_entry_set_pathname(ae, e.path.c_str());
    archive_entry_set_filetype(ae, e.type);
    archive_entry_set_perm(ae, 0755);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(ae, e.link.c_str());
    // Directories and links are declared with size 0 because no data is written for them below.
    archive_entry_set_size(ae, e.type == AE_IFREG ? static_cast<la_int64_t>(e.content.size()) : 0);
    archive_write_header(a, ae);
    if (e.type == AE_IFREG) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(ae);
  }
  // Closing flushes the compressor and the archive trailer into buf, so used has its final value
  // only after this call.
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buf.data(), used);
}

// A gzip-compressed tar holding one header that declares size bytes, with
// no data after it.
std::string tgzDeclaring(const std::string& name, uint64_t size) {
  // A tar header is one 512-byte block. Starting from zeros leaves the unused fields empty and
  // gives the text fields their terminators.
  std::string header(512, '\0');
  name.copy(header.data(), name.size());
  // Numbers are zero-padded octal, one digit short of the field so that the last byte stays NUL. A
  // size of 100,000,001 in the 12-byte field becomes "00575360401".
  auto put = [&](size_t off, size_t len, uint64_t v) {
    std::string s = fmt::format("{:0{}o}", v, len - 1);
    s.copy(header.data() + off, s.size());
  };
  put(100, 8, 0755);
  put(108, 8, 0);
  put(116, 8, 0);
  put(124, 12, size);
  put(136, 12, 0);
  header[156] = '0';
  // The octal escape takes three digits at most, so the literal is "ustar", a NUL and then "00":
  // the magic and the version, eight bytes in all. The explicit length is needed because of the
  // NUL.
  std::string("ustar\00000", 8).copy(header.data() + 257, 8);
  // The checksum is defined as the sum of all header bytes with its own eight bytes taken as
  // blanks, so they are filled before summing. Afterwards the field holds six octal digits, a NUL
  // and the remaining blank.
  std::fill(header.begin() + 148, header.begin() + 156, ' ');
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::string s = fmt::format("{:06o}", sum);
  s.copy(header.data() + 148, 6);
  header[154] = '\0';

  struct archive* a = archive_write_new();
  // The raw format passes the handmade header through unchanged, so the result is the gzip stream
  // of just these 512 bytes.
  archive_write_set_format_raw(a);
  archive_write_add_filter_gzip(a);
  std::vector<char> buf(1 << 16);
  size_t used = 0;
  archive_write_open_memory(a, buf.data(), buf.size(), &used);
  struct archive_entry* ae = archive_entry_new();
  archive_entry_set_filetype(ae, AE_IFREG);
  archive_write_header(a, ae);
  archive_write_data(a, header.data(), header.size());
  archive_entry_free(ae);
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buf.data(), used);
}

// Sets the uncompressed size in every local header, data descriptor and
// central directory record.
std::string zipDeclaring(std::string zip, uint32_t size) {
  const std::pair<std::string, size_t> fields[] = {
      {"PK\x03\x04", 22}, {"PK\x07\x08", 12}, {"PK\x01\x02", 24}};
  for (const auto& [sig, off] : fields) {
    for (size_t at = zip.find(sig); at != std::string::npos; at = zip.find(sig, at + 4)) {
      for (size_t i = 0; i < 4; ++i)
        zip[at + off + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    }
  }
  return zip;
}

TEST(UpdateArchiveTest, Sniff) {
  using namespace std::string_literals;
  struct Case {
    std::string data;
    const char* want;
  };
  const Case cases[] = {
      {"PK\x03\x04rest"s, "application/zip"},
      {"\x1f\x8b\x08\x00"s, "application/x-gzip"},
      {"plain words\n", "text/plain; charset=utf-8"},
      {"  <html><body>", "text/html; charset=utf-8"},
      {"{\"message\":\"Not Found\"}", "text/plain; charset=utf-8"},
      {"\x7f"
       "ELF\x02\x01\x01\x00"s,
       "application/octet-stream"},
      {"\x89PNG\x0D\x0A\x1A\x0A"s, "image/png"},
      {"%PDF-1.4", "application/pdf"},
      {"RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"RIFF\x10\x00\x00\x00WEBPxx"s, "application/octet-stream"},
      {"MThd\x00\x00\x00\x06\x00\x01"s, "audio/midi"},
      {"FORM\x00\x00\x00\x04"
       "AIFF"s,
       "audio/aiff"},
      {"\x00\x00\x00\x18"
       "ftypisom\x00\x00\x02\x00isommp41"s,
       "video/mp4"},
      {"\x00\x00\x00\x10"
       "ftypmp42\x00\x00\x00\x00"s,
       "video/mp4"},
      // The minor version is no brand.
      {"\x00\x00\x00\x10"
       "ftypisommp41"s,
       "application/octet-stream"},
      {"", "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(sniffContentType(c.data), c.want) << c.data;
}

TEST(UpdateArchiveTest, Extract) {
  std::string zip =
      buildArchive(true, {{"README", "r"}, {"jovix", "zip binary"}, {"jovix", "second"}});
  std::string zipNested = buildArchive(true, {{"bin/jovix", "nested"}});
  std::string tgz = buildArchive(false, {{"dist", "", AE_IFDIR},
                                         {"dist/jovix", "", AE_IFLNK, "elsewhere"},
                                         {"dist/sub/jovix", "tgz binary"},
                                         {"jovix", "later"}});
  std::string tgzNone = buildArchive(false, {{"jovix.exe", "win"}, {"jovix/", "", AE_IFDIR}});
  std::string gzNotTar = buildArchive(false, {});
  gzNotTar = tgz.substr(0, 20);  // a cut gzip stream

  struct Case {
    std::string name;
    std::string archive;
    std::string want;  // content, or "error: <text>"
  };
  const Case cases[] = {
      {"jovix", zip, "zip binary"},
      {"jovix", zipNested, "error: could not find path \"jovix\" in zip archive"},
      {"jovix", tgz, "tgz binary"},
      {"jovix", tgzNone, "error: could not find path \"jovix\" in tar archive"},
      {"jovix", "PK\x03\x04garbage", "error: failed to open zip archive"},
      {"jovix", std::string("\x1f\x8b\x08\x00garbage", 11), "error: failed to gunzip archive"},
      {"jovix", "#!/bin/sh\n", "error: unknown archive type: text/plain; charset=utf-8"},
      {"jovix", zipDeclaring(zip, 100'000'001),
       "error: found file \"jovix\" in archive, but refusing to extract it because it is too "
       "large: expected <100MB, got "
       "100000001B"},
      {"jovix", tgzDeclaring("a/jovix", 100'000'001),
       "error: found file \"jovix\" in archive, but refusing to extract it because it is too "
       "large: expected <100MB, got "
       "100000001B"},
      // The limit itself passes the size check; this entry then lacks its data.
      {"jovix", tgzDeclaring("a/jovix", 100'000'000),
       "error: failed to read file \"jovix\" from archive"},
  };
  for (const auto& c : cases) {
    auto got = extractFromArchive(c.name, c.archive);
    std::string text = got.ok() ? *got : "error: " + got.error().text();
    EXPECT_EQ(text, c.want);
  }
}

// The whole run against fakes ---------------------------------------------------

class fakeGetter : public getter {
 public:
  std::map<std::string, fetched> answers;
  std::vector<std::string> asked;
  // Answers are found by the exact URL, so a successful run also proves how the URLs were put
  // together. Requests are recorded before the lookup, which keeps the failed ones in asked too.
  Result<fetched> Get(const Context&, const std::string& url) override {
    asked.push_back(url);
    auto it = answers.find(url);
    if (it == answers.end()) return platform::errors::New("dial tcp: connection refused");
    return it->second;
  }
};

std::string sha256(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  std::string hex;
  // Two lowercase digits per byte, zero-padded, so a digest always has 64 characters.
  for (unsigned i = 0; i < len; ++i) hex += fmt::format("{:02x}", md[i]);
  return hex;
}

constexpr char kAPI[] = "https://api.test";
constexpr char kAssetURL[] = "https://dl.test/jovix-cli-linux-amd64.tar.gz";
constexpr char kSumsURL[] = "https://dl.test/checksums.txt";

class UpdateRunTest : public ::testing::Test {
 public:
  UpdateRunTest()
      : dir_(fsys::temp_directory_path() /
             fmt::format("update-test-{}-{}", ::getpid(), counter_++)) {}

  void SetUp() override {
    answer_ = "y";
    brew_.reset();
    versionOK_ = true;
    force_ = true;
    version_ = "v1.2.0";
    questions_.clear();
    execs_.clear();
    fsys::create_directories(dir_ / "config");
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    exe_ = (dir_ / "jovix").string();
    ASSERT_TRUE(platform::fsutil::WriteFileAtomic(exe_, "old binary", 0755).ok());

    archive_ = buildArchive(false, {{"jovix", "new binary"}});
    http_ = std::make_shared<fakeGetter>();
    setRelease("v1.3.0", archive_, sha256(archive_));

    u_.confirmF = [this](const std::string& q) -> Result<std::string> {
      questions_.push_back(q);
      if (answer_.empty()) return platform::errors::New("refused");
      return answer_;
    };
    u_.execF = [this](const Context&, const std::string& program,
                      const std::vector<std::string>& args) -> Result<std::string> {
      std::string call = program;
      for (const auto& a : args) call += " " + a;
      execs_.push_back(call);
      if (program == "brew")
        return brew_ ? Result<std::string>(*brew_) : platform::errors::New("not found");
      if (!versionOK_) return platform::errors::New("exit status 1");
      return std::string("  jovix version v1.3.0\n");
    };
    u_.executablePath = exe_;
    u_.fs = osFS();
    u_.httpClient = http_;
    u_.osF = [] { return std::string("linux"); };
    u_.archF = [] { return std::string("amd64"); };
    u_.versionF = [this] { return version_; };
    u_.releasesAPI = kAPI;
  }
  void TearDown() override {
    std::error_code ec;
    fsys::remove_all(dir_, ec);
    ::unsetenv("XDG_CONFIG_HOME");
  }

  void setRelease(const std::string& tag, const std::string& archive, const std::string& digest) {
    std::string doc = fmt::format(
        R"({{"tag_name":"{}","assets":[{{"name":"jovix-cli-darwin-amd64.zip","browser_download_url":"https://dl.test/mac"}},)"
        R"({{"name":"jovix-cli-linux-amd64.tar.gz","browser_download_url":"{}"}},)"
        R"({{"name":"checksums.txt","browser_download_url":"{}"}}]}})",
        tag, kAssetURL, kSumsURL);
    http_->answers[fmt::format("{}/repos/jovix/jovix-cli/releases/tags/{}", kAPI, tag)] = {
        200, doc, {}};
    http_->answers[kAssetURL] = {200, archive, {}};
    http_->answers[kSumsURL] = {200, digest + "  jovix-cli-linux-amd64.tar.gz\n", {}};
  }

  // Runs the update and returns the fatal message ("" on success) as
  // "header | line | line".
  std::string run(bool force, const std::string& jovixURL, const std::string& version) {
    clog::testing::ColorScope color(false);
    clog::testing::Capture capture;
    Error err = u_.Run(Context(), force, jovixURL, version);
    printed_ = capture.Text();
    if (err.ok()) return "";
    auto* cli = platform::errors::As<clog::CLIError>(err);
    if (!cli) return "plain: " + err.text();
    std::string out = cli->Message().Header;
    for (const auto& l : cli->Message().Lines) out += " | " + l;
    return out;
  }

  // Dereferences the read result unchecked, so the program file has to exist when this is called.
  std::string exeContent() { return *platform::fsutil::ReadFile(exe_); }

  static inline int counter_ = 0;
  fsys::path dir_;
  std::string exe_;
  std::string archive_;
  std::shared_ptr<fakeGetter> http_;
  updater u_;
  std::vector<std::string> questions_;
  std::vector<std::string> execs_;
  std::string answer_ = "y";
  std::optional<std::string> brew_;
  bool versionOK_ = true;
  bool force_ = true;
  std::string version_ = "v1.2.0";
  std::string printed_;
};

// Among the assets for the system, the one for this processor, named as a
// whole word ("arm" is not "arm64"); without one, the last for the system.
TEST(UpdateReleaseTest, PicksThisProcessorsAsset) {
  struct Case {
    std::vector<std::string> assets;
    std::string arch, want;
  };
  const std::vector<Case> cases = {
      {{"linux-amd64.tar.gz", "linux-arm64.tar.gz"}, "amd64", "linux-amd64.tar.gz"},
      {{"linux-arm64.tar.gz", "linux-amd64.tar.gz"}, "arm64", "linux-arm64.tar.gz"},
      {{"linux-arm.tar.gz", "linux-arm64.tar.gz"}, "arm", "linux-arm.tar.gz"},
      {{"linux-arm64.tar.gz", "linux-arm.tar.gz"}, "arm64", "linux-arm64.tar.gz"},
      {{"linux-386.tar.gz", "linux-amd64.tar.gz"}, "386", "linux-386.tar.gz"},
      {{"linux_amd64.tar.gz", "linux-amd64.zip", "linux-arm64.tar.gz"}, "amd64", "linux-amd64.zip"},
      {{"linux_amd64.tar.gz", "linux-arm64.tar.gz"}, "amd64", "linux_amd64.tar.gz"},
      {{"linux.tar.gz", "linux-v2.tar.gz"}, "amd64", "linux-v2.tar.gz"},
      {{"linux-arm64.tar.gz", "darwin-amd64.zip"}, "amd64", "linux-arm64.tar.gz"},
      {{"linux-amd64.tar.gz", "linux-arm64.tar.gz"}, "", "linux-arm64.tar.gz"},
  };
  for (const auto& c : cases) {
    std::string doc = R"({"assets":[)";
    for (size_t i = 0; i < c.assets.size(); ++i) {
      doc +=
          fmt::format(R"({}{{"name":"jovix-cli-{}","browser_download_url":"https://dl.test/{}"}})",
                      i ? "," : "", c.assets[i], c.assets[i]);
    }
    doc += "]}";
    fakeGetter http;
    http.answers["https://api.test/repos/jovix/jovix-cli/releases/tags/v1.3.0"] = {200, doc, {}};
    clog::testing::Capture capture;
    auto found = queryGithubAssetURL(Context(), http, "https://api.test",
                                     *platform::semver::Parse("1.3.0"), "linux", c.arch);
    ASSERT_TRUE(found.ok()) << found.error().text();
    EXPECT_EQ(found->name, "jovix-cli-" + c.want)
        << c.arch << " " << fmt::format("{}", fmt::join(c.assets, ","));
    EXPECT_EQ(found->url, "https://dl.test/" + c.want);
  }
}

TEST_F(UpdateRunTest, InstallsNamedVersion) {
  EXPECT_EQ(run(false, "", "v1.3"), "");
  EXPECT_EQ(exeContent(), "new binary");
  EXPECT_FALSE(fsys::exists(exe_ + ".new"));
  EXPECT_EQ(fsys::status(exe_).permissions() & fsys::perms::owner_exec, fsys::perms::owner_exec);
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "Do you want to download version 1.3.0 instead");
  ASSERT_EQ(execs_.size(), 2u);
  EXPECT_EQ(execs_[1], exe_ + ".new --version");
  EXPECT_NE(printed_.find("Current version of jovix-cli is \"v1.2.0\""), std::string::npos)
      << printed_;
  EXPECT_NE(printed_.find("updated binary reports \"jovix version v1.3.0\""), std::string::npos)
      << printed_;
  EXPECT_NE(printed_.find("Updated jovix CLI"), std::string::npos) << printed_;
}

TEST_F(UpdateRunTest, EmptyBrewPrefixBlocksNothing) {
  // Trimmed, this is an empty prefix, and HasFilePathPrefix puts every path under an empty prefix.
  // Unless the updater skips it, every update would be refused.
  brew_ = " \n";
  EXPECT_EQ(run(true, "", "1.3.0"), "");
  EXPECT_EQ(exeContent(), "new binary");
}

TEST_F(UpdateRunTest, AsksDeploymentFromSessionURL) {
  ASSERT_TRUE(platform::fsutil::MkdirAll((dir_ / "config" / "jovix").string(), 0750).ok());
  ASSERT_TRUE(platform::fsutil::WriteFileAtomic((dir_ / "config" / "jovix" / "url").string(),
                                                " http://dep.test/base/ \n", 0600)
                  .ok());
  http_->answers["http://dep.test/base/api/private/version"] = {
      200, R"({"version":"1.3.0-rc.2+cli.4"})", {}};
  setRelease("v1.3.0-rc.2+cli.4", archive_, sha256(archive_));
  EXPECT_EQ(run(false, "", ""), "");
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "Do you want to download version 1.3.0-rc.2+cli.4 instead");
  EXPECT_NE(printed_.find(
                "Jovix instance at \"http://dep.test/base/\" reports version \"1.3.0-rc.2+cli.4\""),
            std::string::npos)
      << printed_;
  EXPECT_EQ(exeContent(), "new binary");
}

TEST_F(UpdateRunTest, VersionFlagWinsOverDeployment) {
  EXPECT_EQ(run(true, "http://dep.test", "1.3.0"), "");
  EXPECT_TRUE(questions_.empty());
  for (const auto& url : http_->asked) EXPECT_EQ(url.find("dep.test"), std::string::npos) << url;
  EXPECT_NE(printed_.find("ignoring the version reported by \"http://dep.test\""),
            std::string::npos)
      << printed_;
  EXPECT_NE(printed_.find("--version flag was specified explicitly"), std::string::npos)
      << printed_;
}

TEST_F(UpdateRunTest, UpToDate) {
  version_ = "v1.3.0+cli.2";
  // The two versions differ in text but compare equal: same precedence and hotfix number 2. The
  // run must stop there without asking or touching the file.
  EXPECT_EQ(run(false, "", "1.3.0+CLI.2.abc"), "");
  EXPECT_NE(printed_.find("Up to date!"), std::string::npos);
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(exeContent(), "old binary");

  // A hotfix of the build's own version is newer.
  version_ = "v1.3.0";
  // Without a hotfix the running build counts as -1, below 1, so the same 1.3.0 with +cli.1 is
  // installed.
  setRelease("v1.3.0+cli.1", archive_, sha256(archive_));
  EXPECT_EQ(run(true, "", "1.3.0+cli.1"), "");
  EXPECT_EQ(exeContent(), "new binary");
}

TEST_F(UpdateRunTest, Failures) {
  struct Case {
    const char* name;
    std::function<void(UpdateRunTest&)> setup;
    std::string version;
    std::string want;
  };
  const std::string sumsWrong(64, '0');
  const std::string fixedRelease = "release archive bytes";
  const std::vector<Case> cases = {
      {"brew prefix", [](UpdateRunTest& t) { t.brew_ = "  " + t.dir_.string() + "\n"; }, "1.3.0",
       "cowardly refusing to update jovix binary |  | cause: executable path \"" + exe_ +
           "\" is under blocklisted prefix \"" + dir_.string() + "\""},
      {"read only", [](UpdateRunTest& t) { ::chmod(t.exe_.c_str(), 0555); }, "1.3.0",
       "preflight: missing write permission on current binary"},
      {"missing file", [](UpdateRunTest& t) { ::unlink(t.exe_.c_str()); }, "1.3.0",
       "preflight: cannot stat current binary | cause: stat " + exe_ +
           ": no such file or directory"},
      {"refused",
       [](UpdateRunTest& t) {
         t.answer_.clear();
         t.force_ = false;
       },
       "1.3.0", "user canceled operation | tip: use \"--force\" to update without confirmation"},
      {"bad version", nullptr, "one.two",
       "failed to determine desired version of jovix | cause: parse desired version arg: invalid "
       "semantic version "
       "\"one.two\""},
      {"no release", nullptr, "1.4.0",
       "failed to query github assets url | cause: query github release url "
       "https://api.test/repos/jovix/jovix-cli/releases/tags/v1.4.0: dial tcp: connection refused"},
      {"error document",
       [](UpdateRunTest& t) {
         t.http_->answers["https://api.test/repos/jovix/jovix-cli/releases/tags/v1.3.0"] = {
             404, R"({"message":"Not Found"})", {}};
       },
       "1.3.0",
       "failed to query github assets url | cause: could not find release for ostype linux"},
      {"asset status", [](UpdateRunTest& t) { t.http_->answers[kAssetURL].status_code = 404; },
       "1.3.0",
       std::string("failed to fetch release | cause: URL ") + kAssetURL +
           " returned status code 404"},
      // Fixed bytes: a rebuilt archive carries a new gzip time stamp. The sum
      // is checked before anything reads the archive.
      {"checksum mismatch",
       [&](UpdateRunTest& t) { t.setRelease("v1.3.0", fixedRelease, sumsWrong); }, "1.3.0",
       "failed to verify downloaded release | cause: SHA-256 of jovix-cli-linux-amd64.tar.gz is " +
           sha256(fixedRelease) + ", the release lists " + sumsWrong},
      {"no checksums",
       [](UpdateRunTest& t) { t.http_->answers[kSumsURL].body = "abc  other-file\n"; }, "1.3.0",
       "failed to verify downloaded release | cause: checksums.txt lists no checksum for "
       "jovix-cli-linux-amd64.tar.gz"},
      {"not an archive",
       [](UpdateRunTest& t) { t.setRelease("v1.3.0", "#!/bin/sh\n", sha256("#!/bin/sh\n")); },
       "1.3.0",
       "failed to extract jovix binary from archive | cause: unknown archive type: text/plain; "
       "charset=utf-8"},
      {"new binary fails", [](UpdateRunTest& t) { t.versionOK_ = false; }, "1.3.0",
       "failed to update jovix binary | cause: check version of updated jovix binary: exit status "
       "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.setup) c.setup(*this);
    EXPECT_EQ(run(force_, "", c.version), c.want);
    if (fsys::exists(exe_)) {
      EXPECT_EQ(exeContent(), "old binary");
    }
  }
}

}  // namespace
}  // namespace jovix::cmd
