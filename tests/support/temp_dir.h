// A fresh temporary folder for one test, removed with everything in it when
// the value goes. Header-only, so any module's tests can use it.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace jovix::tests_support {

class TempDir {
 public:
  // Made as <system temporary folder>/<prefix>-XXXXXX, private to the user.
  explicit TempDir(std::string_view prefix = "jovix-test") {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // Thrown, so that no test goes on to write under an empty path.
    if (::mkdtemp(tmpl.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
    }
    path_ = tmpl;
  }
  ~TempDir() {
    if (path_.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    // A test may have taken permissions away to provoke an error.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    const auto skip = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(path_, skip, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
    }
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

 private:
  std::filesystem::path path_;
};

}  // namespace jovix::tests_support
