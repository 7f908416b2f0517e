#include "platform/term/prompt.h"

#include <cerrno>
#include <string>

#include "platform/term/term.h"

namespace jovix::platform::term {

namespace {

// Longer answers are cut; nothing that long can be a yes.
constexpr size_t kMaxAnswer = 4096;

// One byte, or -1 at the end of input or on a failure.
int readByte(int fd) {
  for (;;) {
    unsigned char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool accepted(const std::string& answer) { return answer == "y" || answer == "Y"; }

// A plain line: up to a line feed or the end of input.
bool readPlain(int inFd, int outFd) {
  std::string answer;
  for (;;) {
    int c = readByte(inFd);
    if (c < 0 || c == '\n') break;
    if (answer.size() < kMaxAnswer) answer.push_back(static_cast<char>(c));
  }
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  WriteAll(outFd, "\n");
  return accepted(answer);
}

// Removes the last UTF-8 character of s.
void dropLastChar(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}

// Skips the rest of an escape sequence (arrow keys and the like).
void skipEscape(int inFd) {
  int c = readByte(inFd);
  if (c != '[' && c != 'O') return;
  for (;;) {
    c = readByte(inFd);
    if (c < 0 || (c >= 0x40 && c <= 0x7e)) return;
  }
}

bool readEdited(int inFd, int outFd, RawMode& raw) {
  std::string answer;
  bool ok = false;
  for (;;) {
    int c = readByte(inFd);
    if (c < 0 || c == 0x03 || (c == 0x04 && answer.empty())) {
      WriteAll(outFd, c == 0x03 ? "^C\r\n" : "\r\n");
      break;
    }
    if (c == '\r' || c == '\n') {
      WriteAll(outFd, "\r\n");
      ok = accepted(answer);
      break;
    }
    if (c == 0x7f || c == 0x08) {
      if (!answer.empty()) {
        dropLastChar(answer);
        WriteAll(outFd, "\b \b");
      }
    } else if (c == 0x15) {  // Ctrl-U: clear the answer
      for (size_t i = 0; i < answer.size(); ++i) {
        if ((static_cast<unsigned char>(answer[i]) & 0xC0) != 0x80) WriteAll(outFd, "\b \b");
      }
      answer.clear();
    } else if (c == 0x1b) {
      skipEscape(inFd);
    } else if (c >= 0x20 && answer.size() < kMaxAnswer) {
      answer.push_back(static_cast<char>(c));
      char ch = static_cast<char>(c);
      WriteAll(outFd, std::string_view(&ch, 1));
    }
  }
  (void)raw.Restore();
  return ok;
}

}  // namespace

bool Confirm(std::string_view label, int inFd, int outFd) {
  std::string question(label);
  question += " [y/N]: ";
  if (IsTerminal(inFd)) {
    // Raw before the question shows, so no answer typed after it is taken
    // by the terminal's own line editing.
    auto raw = RawMode::Enable(inFd);
    if (raw.ok()) {
      WriteAll(outFd, question);
      return readEdited(inFd, outFd, *raw);
    }
  }
  WriteAll(outFd, question);
  return readPlain(inFd, outFd);
}

}  // namespace jovix::platform::term
