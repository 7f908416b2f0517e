// Taking the program file out of a release archive, held in memory.

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text/quote.h"
#include "service/cli/cmd/update.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::text::Quote;
using namespace std::string_view_literals;

namespace {

// Extraction holds the file in memory, so this bounds its size. The checks use ">", so exactly
// 100,000,000 bytes pass and 100,000,001 are refused.
constexpr int64_t kMaxBinarySize = 100'000'000;

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

// The pointer carries its own free function, so the early returns in the extractors release the
// reader. A failed allocation gives null, which callers test before use.
ArchivePtr newReader() { return ArchivePtr(archive_read_new(), archive_read_free); }

// libarchive may have no message set, and building a std::string from a null pointer is undefined,
// hence the fallback text.
std::string archiveError(struct archive* a) {
  const char* msg = archive_error_string(a);
  return msg ? msg : "unknown archive error";
}

Error tooLarge(const std::string& name, int64_t size) {
  return errors::New(
      fmt::format("found file {} in archive, but refusing to extract it because it is too large: "
                  "expected <100MB, got {}B",
                  Quote(name), size));
}

// Reads the current entry whole, never more than the size limit; tooBig
// tells an entry longer than its header said from a read failure.
Result<std::string> readEntry(struct archive* a, const std::string& name, bool& tooBig) {
  std::string out;
  std::array<char, 64 * 1024> buf;
  for (;;) {
    la_ssize_t n = archive_read_data(a, buf.data(), buf.size());
    if (n < 0) return errors::New(archiveError(a));
    if (n == 0) return out;
    // Checked before the append, so out never passes the limit even when the header gave a smaller
    // size or none. With 99,999,000 bytes held, a block of 65,536 is refused and reported as
    // 100064536B.
    if (static_cast<int64_t>(out.size()) + n > kMaxBinarySize) {
      tooBig = true;
      return tooLarge(name, static_cast<int64_t>(out.size()) + n);
    }
    out.append(buf.data(), static_cast<size_t>(n));
  }
}

// Trailing slashes go first, so "jovix/" gives "jovix" just as "dist/sub/jovix" does; callers have
// to rule out directories themselves. The result is a view into path.
std::string_view baseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool startsWithNoCase(std::string_view s, std::string_view p) {
  if (s.size() < p.size()) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(s[i])) !=
        std::toupper(static_cast<unsigned char>(p[i])))
      return false;
  }
  return true;
}

bool isWhitespace(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' ';
}

// Tab, line feed, form feed, carriage return and escape (0x1b) are left out because text may hold
// them. Bytes from 0x80 up also count as text, so UTF-8 passes.
bool isBinaryByte(unsigned char c) {
  return c <= 0x08 || c == 0x0b || (c >= 0x0e && c <= 0x1a) || (c >= 0x1c && c <= 0x1f);
}

// An "ftyp" box whose major or a compatible brand begins with "mp4".
bool isMP4(std::string_view data) {
  if (data.size() < 12) return false;
  uint32_t box = 0;
  for (int i = 0; i < 4; ++i)
    box = (box << 8) | static_cast<unsigned char>(data[static_cast<size_t>(i)]);
  if (data.size() < box || box % 4 != 0) return false;
  if (data.substr(4, 4) != "ftyp") return false;
  for (size_t at = 8; at + 3 <= box; at += 4) {
    if (at == 12) continue;  // the minor version
    if (data.substr(at, 3) == "mp4") return true;
  }
  return false;
}

}  // namespace

std::string sniffContentType(std::string_view data) {
  data = data.substr(0, 512);
  size_t ws = 0;
  while (ws < data.size() && isWhitespace(static_cast<unsigned char>(data[ws]))) ++ws;
  std::string_view rest = data.substr(ws);

  // Markup, recognised after leading white space; a tag name must end in a
  // blank or ">".
  static constexpr std::string_view kHTMLTags[] = {"<!DOCTYPE HTML",
                                                   "<HTML",
                                                   "<HEAD",
                                                   "<SCRIPT",
                                                   "<IFRAME",
                                                   "<H1",
                                                   "<DIV",
                                                   "<FONT",
                                                   "<TABLE",
                                                   "<A",
                                                   "<STYLE",
                                                   "<TITLE",
                                                   "<B",
                                                   "<BODY",
                                                   "<BR",
                                                   "<P",
                                                   "<!--"};
  for (std::string_view tag : kHTMLTags) {
    if (rest.size() > tag.size() && startsWithNoCase(rest, tag)) {
      char end = rest[tag.size()];
      if (end == ' ' || end == '>') return "text/html; charset=utf-8";
    }
  }
  if (startsWith(rest, "<?xml")) return "text/xml; charset=utf-8";

  struct Magic {
    std::string_view prefix;
    const char* type;
  };
  static constexpr Magic kMagic[] = {
      {"%PDF-"sv, "application/pdf"},
      {"%!PS-Adobe-"sv, "application/postscript"},
      {"\xFE\xFF"sv, "text/plain; charset=utf-16be"},
      {"\xFF\xFE"sv, "text/plain; charset=utf-16le"},
      {"\xEF\xBB\xBF"sv, "text/plain; charset=utf-8"},
      {"\x00\x00\x01\x00"sv, "image/x-icon"},
      {"\x00\x00\x02\x00"sv, "image/x-icon"},
      {"BM"sv, "image/bmp"},
      {"GIF87a"sv, "image/gif"},
      {"GIF89a"sv, "image/gif"},
      {"\x89PNG\x0D\x0A\x1A\x0A"sv, "image/png"},
      {"\xFF\xD8\xFF"sv, "image/jpeg"},
      {"\x1A\x45\xDF\xA3"sv, "video/webm"},
      {"OggS\x00"sv, "application/ogg"},
      {"ID3"sv, "audio/mpeg"},
      {"MThd\x00\x00\x00\x06"sv, "audio/midi"},
      {"\x1F\x8B\x08"sv, "application/x-gzip"},
      {"PK\x03\x04"sv, "application/zip"},
      {"Rar!\x1A\x07\x00"sv, "application/x-rar-compressed"},
      {"Rar!\x1A\x07\x01\x00"sv, "application/x-rar-compressed"},
      {"\x00\x61\x73\x6D"sv, "application/wasm"},
  };
  for (const auto& m : kMagic) {
    if (startsWith(data, m.prefix)) return m.type;
  }
  if (data.size() >= 12 && startsWith(data, "RIFF")) {
    std::string_view kind = data.substr(8, 4);
    if (kind == "WEBP" && data.substr(12, 2) == "VP") return "image/webp";
    if (kind == "WAVE") return "audio/wave";
    if (kind == "AVI ") return "video/avi";
  }
  if (data.size() >= 12 && startsWith(data, "FORM") && data.substr(8, 4) == "AIFF")
    return "audio/aiff";
  if (isMP4(data)) return "video/mp4";
  for (char c : data) {
    if (isBinaryByte(static_cast<unsigned char>(c))) return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

// The format is chosen from the bytes, not from the asset's file name. An error page or script in
// place of an archive ends in the last return, which names the type found.
Result<std::string> extractFromArchive(const std::string& name, std::string_view archive) {
  std::string type = sniffContentType(archive);
  if (type == "application/zip") return extractFromZip(name, archive);
  if (type == "application/x-gzip") return extractFromTgz(name, archive);
  return errors::New("unknown archive type: " + type);
}

Result<std::string> extractFromZip(const std::string& name, std::string_view archive) {
  ArchivePtr a = newReader();
  if (!a) return errors::New("failed to open zip archive");
  // The seekable reader takes names and sizes from the central directory.
  archive_read_support_format_zip_seekable(a.get());
  if (archive_read_open_memory(a.get(), archive.data(), archive.size()) != ARCHIVE_OK) {
    return errors::New("failed to open zip archive");
  }
  for (;;) {
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      return errors::New(fmt::format("failed to extract path {} from archive", Quote(name)));
    }
    const char* path = archive_entry_pathname(entry);
    if (!path || name != path) continue;
    int64_t size = archive_entry_size(entry);
    if (archive_entry_size_is_set(entry) && size > kMaxBinarySize) return tooLarge(path, size);
    bool tooBig = false;
    auto data = readEntry(a.get(), path, tooBig);
    if (!data.ok()) {
      if (tooBig) return data.error();
      return errors::New(fmt::format("failed to copy path {} to from archive", Quote(name)));
    }
    return data;
  }
  return errors::New(fmt::format("could not find path {} in zip archive", Quote(name)));
}

namespace {

// True when the bytes start a readable gzip stream, whatever it holds.
bool gunzips(std::string_view archive) {
  ArchivePtr a = newReader();
  if (!a) return false;
  archive_read_support_filter_gzip(a.get());
  // The raw format takes any content, so a failure here points at the compression and not at a
  // missing tar inside.
  archive_read_support_format_raw(a.get());
  if (archive_read_open_memory(a.get(), archive.data(), archive.size()) != ARCHIVE_OK) return false;
  struct archive_entry* entry = nullptr;
  if (archive_read_next_header(a.get(), &entry) != ARCHIVE_OK) return false;
  // Raw would also accept uncompressed bytes as they are, so the gzip filter must be seen to have
  // been applied.
  if (archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP) return false;
  char buf[512];
  return archive_read_data(a.get(), buf, sizeof buf) >= 0;
}

}  // namespace

Result<std::string> extractFromTgz(const std::string& name, std::string_view archive) {
  if (!gunzips(archive)) return errors::New("failed to gunzip archive");
  ArchivePtr a = newReader();
  if (!a) return errors::New("failed to gunzip archive");
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_format_gnutar(a.get());
  archive_read_support_format_empty(a.get());
  if (archive_read_open_memory(a.get(), archive.data(), archive.size()) != ARCHIVE_OK) {
    return errors::Wrap(errors::New(archiveError(a.get())), "failed to read tar archive");
  }
  for (;;) {
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      return errors::Wrap(errors::New(archiveError(a.get())), "failed to read tar archive");
    }
    const char* path = archive_entry_pathname(entry);
    if (!path || archive_entry_filetype(entry) != AE_IFREG) continue;
    std::string base(baseName(path));
    if (base != name) continue;
    int64_t size = archive_entry_size(entry);
    if (size > kMaxBinarySize) return tooLarge(base, size);
    bool tooBig = false;
    auto data = readEntry(a.get(), base, tooBig);
    if (!data.ok()) {
      if (tooBig) return data.error();
      return errors::New(fmt::format("failed to read file {} from archive", Quote(base)));
    }
    return data;
  }
  return errors::New(fmt::format("could not find path {} in tar archive", Quote(name)));
}

}  // namespace jovix::cmd
