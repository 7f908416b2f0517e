#include "platform/term/prompt.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace jovix::platform::term {
namespace {

std::string drain(int fd) {
  std::string out;
  char buf[512];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Confirm over pipes: input is written and closed first, the question read back.
std::pair<bool, std::string> confirmPiped(const std::string& input) {
  int in[2], out[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(in[1]);
  bool ok = Confirm("Delete it?", in[0], out[1]);
  ::close(in[0]);
  ::close(out[1]);
  std::string text = drain(out[0]);
  ::close(out[0]);
  return {ok, text};
}

TEST(Confirm, PlainLineOnlyTheLetterYAccepts) {
  struct Case {
    std::string input;
    bool want;
  } cases[] = {
      {"y\n", true}, {"Y\n", true}, {"y\r\n", true}, {"y", true},  // end of input ends the line
      {"yes\n", false}, {"n\n", false}, {"\n", false}, {"", false}, {" y\n", false},
      {"y \n", false}, {"yy\n", false}, {"N\ny\n", false},  // only the first line counts
  };
  for (const auto& c : cases) {
    auto [ok, text] = confirmPiped(c.input);
    EXPECT_EQ(ok, c.want) << "input " << testing::PrintToString(c.input);
    EXPECT_EQ(text, "Delete it? [y/N]: \n");
  }
}

// A pseudo-terminal whose slave is the prompt's input and output.
struct Pty {
  int master = -1, slave = -1;
  Pty() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) master = slave = -1;
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  std::string readAvailable() {
    std::string out;
    int fl = ::fcntl(master, F_GETFL);
    ::fcntl(master, F_SETFL, fl | O_NONBLOCK);
    char buf[512];
    for (;;) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    ::fcntl(master, F_SETFL, fl);
    return out;
  }
};

TEST(Confirm, TerminalEditsTheLineAndRestoresSettings) {
  struct Case {
    std::string keys;
    bool want;
  } cases[] = {
      {"y\r", true},
      {"Y\r", true},
      {"n\x7fy\r", true},            // backspace corrects the answer
      {"yes\x15y\r", true},          // Ctrl-U clears it
      {"\x1b[Ay\r", true},           // an arrow key is ignored
      {"y\x03", false},              // Ctrl-C refuses
      {"\x04", false},               // Ctrl-D on an empty line refuses
      {"yes\r", false},
      {"\r", false},
  };
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    ASSERT_EQ(::write(pty.master, c.keys.data(), c.keys.size()), static_cast<ssize_t>(c.keys.size()));
    bool ok = Confirm("Rebuild?", pty.slave, pty.slave);
    EXPECT_EQ(ok, c.want) << "keys " << testing::PrintToString(c.keys);
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "terminal left in raw mode";
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    std::string shown = pty.readAvailable();
    EXPECT_EQ(shown.rfind("Rebuild? [y/N]: ", 0), 0u) << shown;
  }
}

TEST(Confirm, TerminalEchoesTypedText) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  std::string keys = "ab\x7f\r";
  ASSERT_EQ(::write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  EXPECT_FALSE(Confirm("Q", pty.slave, pty.slave));
  EXPECT_EQ(pty.readAvailable(), "Q [y/N]: ab\b \b\r\n");
}

}  // namespace
}  // namespace jovix::platform::term
