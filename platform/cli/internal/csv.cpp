/*
 * Splits one line of comma-separated text into fields and joins fields back into such a line. The
 * reader walks the line once by byte index, decides from a field's first byte whether it is
 * quoted, and stops at the first malformed field with its position. The writer quotes only the
 * fields that need it and adds no line end.
 */
#include "platform/cli/internal/csv.h"

#include <string>

namespace jovix::platform::cli::internal {
namespace {

Error ParseError(size_t column, const char* what) {
  return errors::New("parse error on line 1, column " + std::to_string(column) + ": " + what);
}

}  // namespace

Result<std::vector<std::string>> ReadCSVRecord(std::string_view line) {
  // Only the first record counts; a line end ends it.
  size_t end = line.find_first_of("\n");
  if (end != std::string_view::npos) {
    line = line.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  std::vector<std::string> fields;
  size_t i = 0;
  while (true) {
    std::string field;
    if (i < line.size() && line[i] == '"') {
      size_t start = i;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        field += line[i++];
      }
      // The column counts from 1 and points at the opening quote: a,"b fails at column 3.
      if (!closed) return ParseError(start + 1, "extraneous or missing \" in quoted-field");
      if (i < line.size() && line[i] != ',') {
        return ParseError(i + 1, "extraneous or missing \" in quoted-field");
      }
    } else {
      while (i < line.size() && line[i] != ',') {
        if (line[i] == '"') return ParseError(i + 1, "bare \" in non-quoted-field");
        field += line[i++];
      }
    }
    fields.push_back(std::move(field));
    // Tested after the push, so "a," gives "a" and an empty field, and an empty line gives one
    // empty field.
    if (i >= line.size()) break;
    ++i;  // the comma
  }
  return fields;
}

std::string WriteCSVRecord(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out += ',';
    const std::string& f = fields[k];
    // Blanks matter only in front: "a b" stays bare while " a" gets quotes.
    bool quote = !f.empty() && (f == "\\." || f.find_first_of(",\"\r\n") != std::string::npos ||
                                f[0] == ' ' || f[0] == '\t' || f[0] == '\v' || f[0] == '\f');
    if (!quote) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace jovix::platform::cli::internal
