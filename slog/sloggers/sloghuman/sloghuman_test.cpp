/*
 * Compares the sink's output with exact text: plain and coloured lines, error details, colour
 * selection, concurrent writing and failure reports. Many tests build a fixed entry with Entry and
 * pass it through Written, which formats it into a Capture and returns the text. kHead and kCaller
 * mirror the time and source place that Entry sets, so the three must change together. Tests that
 * expect plain text clear FORCE_COLOR with an EnvGuard first, because the variable alone turns
 * colour on.
 */
#include "slog/sloggers/sloghuman/sloghuman.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "slog/internal/entryhuman/entryhuman.h"
#include "slog/slog.h"
#include "tests/support/capture_fd.h"

namespace jovix::sloghuman {
namespace {

namespace errors = platform::errors;
using slog::Field;
using slog::Map;
using slog::SinkEntry;

// Collects what the sink writes; it has no handle, so colour follows
// FORCE_COLOR only.
class Capture : public Destination {
 public:
  errors::Error Write(std::string_view b) override {
    std::lock_guard lk(mu);
    text.append(b);
    // Lets a test check that an entry arrives in one Write, however many lines it has.
    ++writes;
    return {};
  }
  std::mutex mu;
  std::string text;
  int writes = 0;
};

// Sets or clears an environment variable for one test and restores it.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value) : name_(name) {
    // The old value is copied, since the pointer from getenv may no longer be valid after the
    // setenv or unsetenv below.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // A variable that was not set before is removed again, which old_ being empty tells apart from
  // one that was set.
  ~EnvGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Not copied, so the name must outlive the guard; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Built without a source place, so the sink shows such an error as its bare text, as in {"error":
// "refused"}.
errors::Error Plain(const char* text) { return errors::New(text, std::source_location{}); }

SinkEntry Entry(slog::Level level, std::string msg, Map fields = {},
                std::vector<std::string> names = {}) {
  SinkEntry e;
  // 1700000000 seconds is 2023-11-14 22:13:20 UTC, and the 123456789 nanoseconds are cut to .123,
  // which together give kHead.
  e.Time = platform::time::Time::Unix(1700000000, 123456789);
  e.Level = level;
  e.Message = std::move(msg);
  e.LoggerNames = std::move(names);
  e.File = "/src/pkg/wsnet/dial.cpp";
  e.Line = 42;
  e.Fields = std::move(fields);
  return e;
}

// Calls the sink directly, not through a Logger, so no minimum level applies and no names or
// fields are added to e.
std::string Written(const SinkEntry& e) {
  auto dest = std::make_shared<Capture>();
  Sink(dest)->LogEntry(Context(), e);
  EXPECT_EQ(dest->writes, 1);
  return dest->text;
}

const std::string kHead = "2023-11-14 22:13:20.123 ";
const std::string kCaller = "<dial.cpp:42>\t";

TEST(HumanSink, GoldenLines) {
  EnvGuard no_force("FORCE_COLOR", nullptr);
  struct Case {
    const char* name;
    SinkEntry entry;
    std::string want;
  };
  // At most one value moves below the line: the message if it spans lines, else the first field
  // that does; later ones stay in the braces with \n escaped. Its further lines align under the
  // first. For "first line\nsecond line" that is 9 blanks: 2 that the sink adds to each
  // continuation line, 5 for "msg" with its quotes, and 2 for the colon and blank. A field named
  // f1 needs 8.
  std::vector<Case> cases = {
      {"bare", Entry(slog::LevelInfo, "hello world"),
       kHead + "[INFO]\t" + kCaller + "hello world\n"},
      {"names joined, blanks replaced", Entry(slog::LevelDebug, "m", {}, {"agent", "peer conn"}),
       kHead + "[DEBUG]\t(agent.peer_conn)\t" + kCaller + "m\n"},
      {"other level", Entry(slog::Level(7), "m"), kHead + "[slog.Level(7)]\t" + kCaller + "m\n"},
      {"fields on one line",
       Entry(slog::LevelWarn, "m",
             {Field("a", 1), Field("b", "x<y"), Field("c", Map{Field("d", std::vector<int>{1, 2})}),
              Field("e", std::vector<int>{}), Field("f", std::map<std::string, int>{}),
              Field("g", 2.5), Field("h", std::optional<std::vector<int>>()), Field("a", false)}),
       kHead + "[WARN]\t" + kCaller +
           "m\t{\"a\": 1, \"b\": \"x\\u003cy\", \"c\": {\"d\": [1, 2]}, \"e\": [], \"f\": {}, "
           "\"g\": 2.5, "
           "\"h\": null, \"a\": false}\n"},
      {"list of texts",
       Entry(slog::LevelInfo, "m", {Field("l", std::vector<std::string>{"a, b", "c"})}),
       kHead + "[INFO]\t" + kCaller + "m\t{\"l\": [\"a, b\", \"c\"]}\n"},
      {"masked secret", Entry(slog::LevelInfo, "m", {slog::Masked("token", "abcd-secret")}),
       kHead + "[INFO]\t" + kCaller + "m\t{\"token\": \"********\"}\n"},
      {"trimmed message", Entry(slog::LevelError, " \t padded \n "),
       kHead + "[ERROR]\t" + kCaller + "padded\n"},
      {"empty message", Entry(slog::LevelCritical, "   "),
       kHead + "[CRITICAL]\t" + kCaller + "\"\"\n"},
      {"quote in message", Entry(slog::LevelFatal, "say \"hi\""),
       kHead + "[FATAL]\t" + kCaller + "\"say \\\"hi\\\"\"\n"},
      {"tab in message", Entry(slog::LevelInfo, "a\tb"),
       kHead + "[INFO]\t" + kCaller + "\"a\\tb\"\n"},
      {"unprintable text quoted",
       Entry(slog::LevelInfo, std::string("bell\a ctl\x01 bad\xff soft\u00ad wide\U000E0001")),
       kHead + "[INFO]\t" + kCaller +
           "\"bell\\a ctl\\x01 bad\\xff soft\\u00ad wide\\U000e0001\"\n"},
      {"printable unicode bare", Entry(slog::LevelInfo, "h\u00e9llo \u2603 world"),
       kHead + "[INFO]\t" + kCaller + "h\u00e9llo \u2603 world\n"},
      {"two-line message", Entry(slog::LevelInfo, "first line\nsecond line", {Field("a", 1)}),
       kHead + "[INFO]\t" + kCaller +
           "...\t{\"a\": 1}\n  \"msg\": first line\n         second line\n"},
      {"two multi-line fields: the first moves out",
       Entry(slog::LevelInfo, "m", {Field("n", 1), Field("f1", "a\nb"), Field("f2", "c\nd")}),
       kHead + "[INFO]\t" + kCaller +
           "m\t{\"n\": 1, \"f2\": \"c\\nd\"} ...\n  \"f1\": a\n        b\n"},
      {"only moved field left", Entry(slog::LevelInfo, "m", {Field("out", "x\ny")}),
       kHead + "[INFO]\t" + kCaller + "m ...\n  \"out\": x\n         y\n"},
      {"empty line stays empty", Entry(slog::LevelInfo, "a\n\nb"),
       kHead + "[INFO]\t" + kCaller + "...\n  \"msg\": a\n\n         b\n"},
      {"multi-line message wins over fields", Entry(slog::LevelInfo, "a\nb", {Field("f", "c\nd")}),
       kHead + "[INFO]\t" + kCaller + "...\t{\"f\": \"c\\nd\"}\n  \"msg\": a\n         b\n"},
      {"multi-line field value trimmed", Entry(slog::LevelInfo, "m", {Field("f", "\n  x\ny  \n")}),
       kHead + "[INFO]\t" + kCaller + "m ...\n  \"f\": x\n       y\n"},
      {"control characters in a multi-line value escaped",
       Entry(slog::LevelInfo, "m", {Field("out", "red\x1b[31m\ttab\rback\n\u0085next\x7f")}),
       kHead + "[INFO]\t" + kCaller +
           "m ...\n  \"out\": red^[[31m\ttab^Mback\n         M-^Enext^?\n"},
      {"control characters JSON keeps in a one-line field escaped",
       Entry(slog::LevelInfo, "m",
             {Field("name",
                    "a\x7f\u009b"
                    "2J\x1b]0;t\x07")}),
       kHead + "[INFO]\t" + kCaller + "m\t{\"name\": \"a^?M-^[2J\\u001b]0;t\\u0007\"}\n"},
      {"plain error stays in the fields",
       Entry(slog::LevelError, "m", {slog::Error(Plain("refused"))}),
       kHead + "[ERROR]\t" + kCaller + "m\t{\"error\": \"refused\"}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.entry), c.want) << c.name;
}

TEST(HumanSink, WrappedErrorFieldMovesOutWithItsSteps) {
  EnvGuard no_force("FORCE_COLOR", nullptr);
  errors::Error err = errors::Wrap(Plain("connection refused"), "dial broker");
  std::string got =
      Written(Entry(slog::LevelError, "connect", {Field("attempt", 2), slog::Error(err)}));
  // The detail contains function names and line numbers of this file, so the expected text is
  // derived from it, not spelled out.
  std::string detail = slog::ErrorDetail(err);
  // "error" is 5 long: continuation lines are indented by 2 + 5 + 4.
  std::string want_tail;
  size_t pos = 0;
  // Repeats the sink's layout: the first line of the detail follows the quoted name and each later
  // one gets 11 blanks. It relies on the detail having no empty line, since the sink leaves those
  // without indent.
  for (bool first = true;; first = false) {
    size_t nl = detail.find('\n', pos);
    std::string line = detail.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    want_tail += first ? "\n  \"error\": " + line : "\n" + std::string(11, ' ') + line;
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  EXPECT_EQ(got,
            kHead + "[ERROR]\t" + kCaller + "connect\t{\"attempt\": 2} ..." + want_tail + "\n");
  // Both sides of the comparison above come from ErrorDetail, so it would not notice a message or
  // source place missing there; these three checks do.
  EXPECT_NE(got.find("dial broker\n"), std::string::npos);
  EXPECT_NE(got.find("sloghuman_test.cpp:"), std::string::npos);
  EXPECT_NE(got.find("- connection refused"), std::string::npos);
}

TEST(HumanSink, ErrorAfterTheMovedFieldStaysAsItsStepList) {
  EnvGuard no_force("FORCE_COLOR", nullptr);
  // The wrapped error has a detail of several lines too, but "first" precedes it and takes the one
  // place below the line.
  errors::Error err = errors::Wrap(Plain("refused"), "dial");
  std::string got =
      Written(Entry(slog::LevelError, "m", {Field("first", "a\nb"), slog::Error(err)}));
  // The error stays in the JSON as its step list, on one line.
  std::string head =
      kHead + "[ERROR]\t" + kCaller + "m\t{\"error\": [{\"msg\": \"dial\", \"fun\": ";
  // The text after "fun" depends on the build, so only the parts before and after it are compared.
  EXPECT_EQ(got.rfind(head, 0), 0u) << got;
  EXPECT_NE(got.find("}, \"refused\"]} ...\n  \"first\": a\n           b\n"), std::string::npos)
      << got;
}

TEST(HumanSink, ColouredLine) {
  EnvGuard force("FORCE_COLOR", "1");
  // Colour wraps single pieces, each closed by code 0: 34 for the INFO level and field names, 35
  // for logger names, numbers, true and null, 36 for the caller and 32 for text values. Time,
  // message and punctuation stay plain. The codes take no part in the alignment, so the second
  // message line still has 9 blanks.
  std::string got = Written(Entry(
      slog::LevelInfo, "x\ny",
      {Field("k", "v"), Field("n", 1.5), Field("b", true), Field("z", slog::FieldValue())}, {"a"}));
  EXPECT_EQ(
      got,
      kHead +
          "\x1b[34m[INFO]\x1b[0m\t\x1b[35m(a)\x1b[0m\t\x1b[36m<dial.cpp:42>\x1b[0m\t...\t"
          "{\x1b[34m\"k\"\x1b[0m: \x1b[32m\"v\"\x1b[0m, \x1b[34m\"n\"\x1b[0m: \x1b[35m1.5\x1b[0m, "
          "\x1b[34m\"b\"\x1b[0m: \x1b[35mtrue\x1b[0m, \x1b[34m\"z\"\x1b[0m: \x1b[35mnull\x1b[0m}\n"
          "  \x1b[34m\"msg\"\x1b[0m: x\n         y\n");
  struct Level {
    slog::Level level;
    const char* want;
  };
  // DEBUG opens with the reset code itself, and a level above FATAL shares 91 with CRITICAL and
  // FATAL.
  for (auto [level, want] :
       std::vector<Level>{{slog::LevelDebug, "\x1b[0m[DEBUG]\x1b[0m"},
                          {slog::LevelWarn, "\x1b[33m[WARN]\x1b[0m"},
                          {slog::LevelError, "\x1b[31m[ERROR]\x1b[0m"},
                          {slog::LevelCritical, "\x1b[91m[CRITICAL]\x1b[0m"},
                          {slog::LevelFatal, "\x1b[91m[FATAL]\x1b[0m"},
                          {slog::Level(9), "\x1b[91m[slog.Level(9)]\x1b[0m"}}) {
    EXPECT_EQ(Written(Entry(level, "m")), kHead + want + "\t\x1b[36m<dial.cpp:42>\x1b[0m\tm\n");
  }
}

TEST(HumanSink, ColourFollowsTheTerminalOrForceColour) {
  // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test process.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  // The other side of the pair can be opened only after grantpt and unlockpt.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int tty = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(tty, 0);
  // This destination owns tty, as the one below owns fd, so master is the only descriptor closed
  // by hand.
  auto terminal = FileDestination(tty, "tty");
  char path[] = "/tmp/sloghuman_colour_XXXXXX";
  int fd = ::mkostemp(path, O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  auto file = FileDestination(fd, path);

  {
    // The guards restore their variables at the end of each block, so no setting leaks into the
    // next one.
    EnvGuard no_force("FORCE_COLOR", nullptr);
    EnvGuard no_colour("NO_COLOR", "1");  // not consulted
    EnvGuard dumb("TERM", "dumb");        // not consulted
    EXPECT_TRUE(entryhuman::ShouldColour(*terminal));
    EXPECT_FALSE(entryhuman::ShouldColour(*file));
  }
  {
    EnvGuard empty_force("FORCE_COLOR", "");
    EXPECT_FALSE(entryhuman::ShouldColour(*file));
  }
  {
    EnvGuard force("FORCE_COLOR", "1");
    EnvGuard no_colour("NO_COLOR", "1");
    // FORCE_COLOR prevails although NO_COLOR is set and the file is no terminal.
    EXPECT_TRUE(entryhuman::ShouldColour(*file));
  }
  ::close(master);
}

TEST(HumanSink, ConcurrentLoggersWriteWholeEntries) {
  EnvGuard no_force("FORCE_COLOR", nullptr);
  char path[] = "/tmp/sloghuman_concurrent_XXXXXX";
  int fd = ::mkostemp(path, O_CLOEXEC);
  ASSERT_GE(fd, 0);
  constexpr int kThreads = 8, kEach = 300;
  {
    // Declared before the threads, so the block joins them first and then drops the last copy of
    // the logger, which closes fd.
    slog::Logger log = slog::Make(Sink(FileDestination(fd, path)));
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // Each thread logs through its own copy of the logger; the copies share one sink and with it
      // one Writer lock.
      threads.emplace_back([log, t] {
        for (int i = 0; i < kEach; ++i) {
          // The two-line message makes each entry three output lines: the head with the fields,
          // the "msg" line and the body line. Entries that mixed would break this grouping.
          log.Info(Context(), "entry\nbody " + std::to_string(t) + " " + std::to_string(i),
                   Field("t", t), Field("i", i), Field("pad", std::string(100, 'p')));
        }
      });
    }
  }
  // fd is already closed with its destination, so the file is opened again by path; it could not
  // be unlinked before this.
  int in = ::open(path, O_RDONLY | O_CLOEXEC);
  ASSERT_GE(in, 0);
  ::unlink(path);
  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(in, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(in);

  std::vector<int> next(kThreads, 0);
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    ASSERT_NE(nl, std::string::npos);
    lines.push_back(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
  // 3 lines for each of 8 * 300 entries make 7200.
  ASSERT_EQ(lines.size(), static_cast<size_t>(3 * kThreads * kEach));
  for (size_t k = 0; k < lines.size(); k += 3) {
    int t = -1, i = -1;
    // Skips time, level and caller, so that sscanf can start at a fixed text and read t and i.
    size_t at = lines[k].find("...\t{\"t\": ");
    ASSERT_NE(at, std::string::npos) << lines[k];
    ASSERT_EQ(std::sscanf(lines[k].c_str() + at, "...\t{\"t\": %d, \"i\": %d", &t, &i), 2)
        << lines[k];
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // Threads may alternate, but each one's entries must appear in the order it logged them.
    EXPECT_EQ(i, next[t]++);
    EXPECT_EQ(lines[k + 1], "  \"msg\": entry") << k;
    // The body repeats t and i, tying the third line to the head of the same entry.
    EXPECT_EQ(lines[k + 2], "         body " + std::to_string(t) + " " + std::to_string(i)) << k;
  }
}

TEST(HumanSink, LoggerToSinkEndToEnd) {
  EnvGuard no_force("FORCE_COLOR", nullptr);
  auto dest = std::make_shared<Capture>();
  slog::Logger log = slog::Make(Sink(dest)).Named("tunnel").With(Field("workspace", "ws1"));
  Context ctx = slog::With(Context(), Field("conn", 7));
  int line = __LINE__ + 1;
  log.Warn(ctx, "slow peer", Field("rtt_ms", 250), slog::Masked("token", "abcd1234"));
  // Make sets the minimum to INFO, so this adds nothing and the write count below stays at 1.
  log.Debug(ctx, "not shown");
  // Time first, then the rest of the line exactly.
  ASSERT_GT(dest->text.size(), 24u);
  // The time is the current one, so only two separators are checked: the dash after the year and
  // the dot before the milliseconds. The 24 characters skipped below are 23 of time and a blank.
  EXPECT_EQ(dest->text[4], '-');
  EXPECT_EQ(dest->text[19], '.');
  // The fields show the full order: workspace from the logger, conn from the context, then those
  // of the call.
  EXPECT_EQ(dest->text.substr(24),
            "[WARN]\t(tunnel)\t<sloghuman_test.cpp:" + std::to_string(line) +
                ">\tslow peer\t{\"workspace\": \"ws1\", \"conn\": 7, \"rtt_ms\": 250, "
                "\"token\": \"********\"}\n");
  EXPECT_EQ(dest->writes, 1);
}

using tests_support::CaptureFd;

TEST(HumanSink, FailingDestinationReportsEachEntryOnStandardError) {
  // Read-only, so each write to it fails with EBADF.
  int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::string got = CaptureFd([fd] {
    slog::Logger log = slog::Make(Sink(FileDestination(fd, "/dev/null")));
    log.Info(Context(), "one");
    // Two lines of message still make a single Write and so a single report.
    log.Warn(Context(), "two\nlines");
    // A failed write does not switch the sink off; this entry is tried and reported as well.
    log.Info(Context(), "still logging");
  });
  EXPECT_EQ(got,
            "sloghuman: failed to write entry: write /dev/null: Bad file descriptor\n"
            "sloghuman: failed to write entry: write /dev/null: Bad file descriptor\n"
            "sloghuman: failed to write entry: write /dev/null: Bad file descriptor\n");
}

TEST(HumanSink, SyncOverAPipeOrTerminalPrintsNothing) {
  int p[2];
  ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
  std::string got = CaptureFd([&] {
    // The sink's destination owns p[1], so only the read end is closed below.
    auto sink = Sink(FileDestination(p[1], "pipe"));
    // fsync on a pipe fails with EINVAL, one of the failures Writer ignores.
    sink->Sync();
    auto on_stderr = Sink(Stderr());  // standard error is a pipe here
    on_stderr->Sync();
  });
  ::close(p[0]);
  EXPECT_EQ(got, "");
}

}  // namespace
}  // namespace jovix::sloghuman
