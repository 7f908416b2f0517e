/*
 * Finds where the next JSON value ends in a stream that arrives in arbitrary pieces, then hands
 * that stretch to the parser. Next alternates between Scan, which looks at the buffered bytes, and
 * read_, which supplies more. Scan keeps its state in members, so it resumes where it stopped
 * instead of starting over after each read. It judges just the extent of a value; validity is left
 * to ParseFirst.
 */
#include "platform/json/decoder.h"

namespace jovix::platform::json {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Wider than JSON's grammar: "12.5e1" and "true" pass, but so does "trux", which the parser then
// rejects.
bool IsScalarByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
         c == '+' || c == '.';
}

}  // namespace

bool Decoder::Scan() {
  for (; scan_ < buf_.size(); ++scan_) {
    char c = buf_[scan_];
    if (!started_) {
      if (IsSpace(c)) continue;
      started_ = true;
      if (c == '{' || c == '[') {
        depth_ = 1;
      } else if (c == '"') {
        in_string_ = true;
        top_string_ = true;
      } else if (IsScalarByte(c)) {
        scalar_ = true;
      } else {
        return true;  // not a value: let the parser report it
      }
      continue;
    }
    if (scalar_) {
      // A number or literal has no closing mark, so it ends at the first byte that cannot belong
      // to it. That byte is not consumed.
      if (!IsScalarByte(c)) return true;
      continue;
    }
    if (in_string_) {
      if (escape_) {
        escape_ = false;
      } else if (c == '\\') {
        escape_ = true;
      } else if (c == '"') {
        in_string_ = false;
        if (top_string_) {
          ++scan_;
          return true;
        }
      }
      continue;
    }
    if (c == '"') {
      in_string_ = true;
    } else if (c == '{' || c == '[') {
      ++depth_;
    } else if (c == '}' || c == ']') {
      // Only the depth counts, not the kind of bracket: "[}" ends here and fails in the parser.
      if (--depth_ == 0) {
        ++scan_;
        return true;
      }
    }
  }
  return false;
}

Error Decoder::Next() {
  // Bytes left over from the previous call have not been scanned for this value, so scanning
  // starts again at start_.
  scan_ = start_;
  depth_ = 0;
  started_ = in_string_ = escape_ = scalar_ = top_string_ = false;
  bool ended = false;
  while (!Scan()) {
    // The stream has ended without a complete value; the parser decides whether that is an empty,
    // a cut or a finished scalar input.
    if (ended) break;
    char chunk[16384];
    auto n = read_(chunk, sizeof chunk);
    if (!n.ok()) return n.error();
    if (*n == 0) {
      ended = true;
      continue;  // scan once more: a number may end at the stream's end
    }
    // Only blanks so far: forget them, so endless padding cannot fill memory.
    if (!started_) start_ = scan_;
    // Drop consumed bytes before growing the buffer.
    if (start_ > 0) {
      buf_.erase(0, start_);
      // Offsets move with the erased bytes: start_ 8 and scan_ 10 become 0 and 2.
      scan_ -= start_;
      start_ = 0;
    }
    buf_.append(chunk, *n);
  }
  std::string_view pending = std::string_view(buf_).substr(start_);
  auto first = ParseFirst(pending);
  if (!first.ok()) return first.error();
  // Copied because pending points into buf_, which the next call may change.
  current_ = std::string(pending.substr(0, first->consumed));
  value_ = std::move(first->value);
  start_ += first->consumed;
  return {};
}

Result<Value> Decoder::NextValue() {
  if (Error err = Next()) return err;
  return value_;
}

}  // namespace jovix::platform::json
