/*
 * Exercises Logger through small sinks: level filtering, the order of names and fields, caller
 * capture, syncing and the exit of Fatal. Capture keeps a copy of each entry, and the tests read
 * its members without the lock, which works because they log from a single thread. The death test
 * runs Fatal in a child process whose memory the parent cannot see, so StderrSink leaves its trace
 * on descriptor 2 instead.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>

#include "slog/slog.h"

namespace jovix::slog {
namespace {

// Keeps every entry it is given and counts syncs.
class Capture : public Sink {
 public:
  void LogEntry(const Context&, const SinkEntry& e) override {
    std::lock_guard lk(mu);
    entries.push_back(e);
  }
  void Sync() override {
    std::lock_guard lk(mu);
    ++syncs;
  }
  std::vector<std::string> FieldNames(size_t i) const {
    std::vector<std::string> out;
    for (const auto& f : entries.at(i).Fields) out.push_back(f.Name);
    return out;
  }

  std::mutex mu;
  std::vector<SinkEntry> entries;
  int syncs = 0;
};

std::string JSON(const FieldValue& v) {
  std::string out;
  v.AppendJSON(out);
  return out;
}

TEST(Level, Names) {
  EXPECT_EQ(LevelDebug.String(), "DEBUG");
  EXPECT_EQ(LevelInfo.String(), "INFO");
  EXPECT_EQ(LevelWarn.String(), "WARN");
  EXPECT_EQ(LevelError.String(), "ERROR");
  EXPECT_EQ(LevelCritical.String(), "CRITICAL");
  EXPECT_EQ(LevelFatal.String(), "FATAL");
  EXPECT_EQ(Level(7).String(), "slog.Level(7)");
  // Values outside 0 to 5 fall back to the numeric form, negative ones included.
  EXPECT_EQ(Level(-1).String(), "slog.Level(-1)");
}

TEST(Logger, MakeDropsDebugAndLeveledCopyKeepsIt) {
  auto sink = std::make_shared<Capture>();
  Logger log = Make(sink);
  // Both loggers share one sink, so their entries land in the same vector while each applies its
  // own minimum level.
  Logger verbose = log.Leveled(LevelDebug);
  Context ctx;
  log.Debug(ctx, "dropped");
  verbose.Debug(ctx, "kept");
  log.Debug(ctx, "dropped again");
  log.Info(ctx, "info");
  ASSERT_EQ(sink->entries.size(), 2u);
  EXPECT_EQ(sink->entries[0].Message, "kept");
  EXPECT_EQ(sink->entries[0].Level, LevelDebug);
  EXPECT_EQ(sink->entries[1].Message, "info");
  EXPECT_EQ(sink->entries[1].Level, LevelInfo);
}

TEST(Logger, EmptyLoggerAcceptsEveryLevelBelowFatal) {
  Logger log;
  Context ctx;
  log.Debug(ctx, "d", Field("a", 1));
  log.Info(ctx, "i");
  log.Warn(ctx, "w");
  log.Error(ctx, "e");
  log.Critical(ctx, "c");
  // Level 9 lies above LevelFatal yet only logs: ending the process belongs to Fatal(), not to the
  // level.
  log.log(ctx, Level(9), "direct", {});
  log.Sync();
}

TEST(Logger, NamesFieldsAndContextFieldsInOrder) {
  auto sink = std::make_shared<Capture>();
  Logger base = Make(sink);
  Logger log =
      base.Named("agent").Named("peer").With(Field("a", 1), Field("dup", 1)).With(Field("dup", 2));
  // Each With appends to the fields of the context it is given, so the inner c1 comes before c2.
  Context ctx = With(With(Context(), Field("c1", "x")), Field("c2", "y"));
  log.Info(ctx, "m", Field("call", true), Field("dup", 3));
  base.Info(Context(), "plain");

  ASSERT_EQ(sink->entries.size(), 2u);
  EXPECT_EQ(sink->entries[0].LoggerNames, (std::vector<std::string>{"agent", "peer"}));
  // Repeated names are kept, not merged: dup stands at 1 and 2 from the two With calls and at 6
  // from the logging call.
  EXPECT_EQ(sink->FieldNames(0),
            (std::vector<std::string>{"a", "dup", "dup", "c1", "c2", "call", "dup"}));
  EXPECT_EQ(JSON(sink->entries[0].Fields[6].Value), "3");
  // The logger it came from is unchanged.
  EXPECT_TRUE(sink->entries[1].LoggerNames.empty());
  EXPECT_TRUE(sink->entries[1].Fields.empty());
}

TEST(Logger, CallerIsTheLoggingCall) {
  auto sink = std::make_shared<Capture>();
  Logger log = Make(sink);
  // __LINE__ + 1 names the next line, so the logging call has to stay directly below.
  int line = __LINE__ + 1;
  log.Warn(Context(), "here");
  int direct = __LINE__ + 1;
  // The text converts to a Message at this call, so even a direct log records this line and not
  // one inside the logger.
  log.log(Context(), LevelInfo, "direct", {});
  ASSERT_EQ(sink->entries.size(), 2u);
  EXPECT_EQ(sink->entries[0].File, __FILE__);
  EXPECT_EQ(sink->entries[0].Line, line);
  // The format of function_name() varies by compiler, so only the test's name, which gtest puts
  // into the enclosing class name, is searched for.
  EXPECT_NE(sink->entries[0].Func.find("CallerIsTheLoggingCall"), std::string::npos)
      << sink->entries[0].Func;
  EXPECT_EQ(sink->entries[1].Line, direct);
}

TEST(Logger, EntryTimeIsNowInUTC) {
  auto sink = std::make_shared<Capture>();
  // The two readings bracket the logging call, so the check needs no tolerance.
  auto before = platform::time::Time::Now();
  Make(sink).Info(Context(), "t");
  auto after = platform::time::Time::Now();
  ASSERT_EQ(sink->entries.size(), 1u);
  const auto& t = sink->entries[0].Time;
  EXPECT_EQ(t.Offset(), 0);
  EXPECT_FALSE(t.Before(before));
  EXPECT_FALSE(t.After(after));
}

TEST(Logger, ErrorAndCriticalSyncEverySinkInOrder) {
  auto a = std::make_shared<Capture>();
  auto b = std::make_shared<Capture>();
  Logger log = Make(a).AppendSinks({b});
  Context ctx;
  log.Info(ctx, "i");
  log.Warn(ctx, "w");
  EXPECT_EQ(a->syncs, 0);
  log.Error(ctx, "e");
  EXPECT_EQ(a->syncs, 1);
  log.Critical(ctx, "c");
  EXPECT_EQ(a->syncs, 2);
  EXPECT_EQ(b->syncs, 2);
  EXPECT_EQ(a->entries.size(), 4u);
  EXPECT_EQ(b->entries.size(), 4u);
  // Dropped entries still sync.
  log.Leveled(LevelFatal).Error(ctx, "dropped");
  // Error calls Sync whether or not Log kept the entry: here LevelError is below the LevelFatal
  // minimum, so the sync count rises to 3 while the entries stay at 4.
  EXPECT_EQ(a->syncs, 3);
  EXPECT_EQ(a->entries.size(), 4u);
}

TEST(Logger, LogAddsLoggerNamesAndFieldsToAFinishedEntry) {
  auto sink = std::make_shared<Capture>();
  Logger log = Make(sink).Named("n").With(Field("l", 1));
  SinkEntry e;
  e.Level = LevelWarn;
  e.Message = "given";
  e.LoggerNames = {"inner"};
  e.Fields = {Field("e", 2)};
  // Log takes its entry by value, so e comes back without the logger's name and field and can be
  // reused below.
  log.Log(Context(), e);
  e.Level = LevelDebug;
  log.Log(Context(), e);
  ASSERT_EQ(sink->entries.size(), 1u);
  EXPECT_EQ(sink->entries[0].LoggerNames, (std::vector<std::string>{"n", "inner"}));
  EXPECT_EQ(sink->FieldNames(0), (std::vector<std::string>{"l", "e"}));
}

// Writes each entry's message to standard error and "synced" on Sync.
class StderrSink : public Sink {
 public:
  // Writes straight to the descriptor with no buffer in between, so the text is out before the
  // process ends and its order against "synced" is real.
  void LogEntry(const Context&, const SinkEntry& e) override {
    std::string s = e.Level.String() + " " + e.Message + "\n";
    (void)!::write(2, s.data(), s.size());
  }
  void Sync() override { (void)!::write(2, "synced\n", 7); }
};

TEST(LoggerDeathTest, FatalWritesSyncsAndExitsWithOne) {
  // The threadsafe style runs the test binary anew for the child instead of carrying on from the
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Logger log = Make(std::make_shared<StderrSink>());
  // The pattern is matched against the child's standard error and shows the entry written before
  // the sync.
  EXPECT_EXIT(log.Fatal(Context(), "goodbye"), testing::ExitedWithCode(1),
              "FATAL goodbye\nsynced\n");
  // Having no sinks does not stop the exit.
  EXPECT_EXIT(Logger().Fatal(Context(), "empty"), testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace jovix::slog
