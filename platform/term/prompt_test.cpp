#include "platform/term/prompt.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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
  // End of input ends the line; only the first line counts.
  struct Case {
    std::string input;
    bool want;
  } cases[] = {
      {"y\n", true},    {"Y\n", true},   {"y\r\n", true}, {"y", true},
      {"yes\n", false}, {"n\n", false},  {"\n", false},   {"", false},
      {" y\n", false},  {"y \n", false}, {"yy\n", false}, {"N\ny\n", false},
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
  // Types keys once the prompt has put the terminal in raw mode: typed
  // earlier, the line discipline would act on Ctrl-C or Ctrl-D itself.
  std::jthread typeWhenRaw(std::string keys) {
    return std::jthread([this, keys = std::move(keys)] {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      termios t{};
      while (std::chrono::steady_clock::now() < until) {
        if (::tcgetattr(slave, &t) == 0 && !(t.c_lflag & ICANON)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      (void)::write(master, keys.data(), keys.size());
    });
  }
  std::string ReadAvailable() {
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
      {"y\r", true},        {"Y\r", true}, {"n\x7fy\r", true},  // backspace corrects the answer
      {"yes\x15y\r", true},                                     // Ctrl-U clears it
      {"\x1b[Ay\r", true},                                      // an arrow key is ignored
      {"y\x03", false},                                         // Ctrl-C refuses
      {"\x04", false},                                          // Ctrl-D on an empty line refuses
      {"yes\r", false},     {"\r", false},
  };
  for (const auto& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    bool ok;
    {
      auto typist = pty.typeWhenRaw(c.keys);
      ok = Confirm("Rebuild?", pty.slave, pty.slave);
    }
    EXPECT_EQ(ok, c.want) << "keys " << testing::PrintToString(c.keys);
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "terminal left in raw mode";
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    std::string shown = pty.ReadAvailable();
    EXPECT_EQ(shown.rfind("Rebuild? [y/N]: ", 0), 0u) << shown;
  }
}

TEST(Confirm, TerminalEchoesTypedText) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  std::string keys = "ab\x7f\r";
  bool ok;
  {
    auto typist = pty.typeWhenRaw(keys);
    ok = Confirm("Q", pty.slave, pty.slave);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(pty.ReadAvailable(), "Q [y/N]: ab\b \b\r\n");
}

}  // namespace
}  // namespace jovix::platform::term
