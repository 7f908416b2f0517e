// Arbitrary NUL-separated words as a command line of a small command tree
// with flags of every kind. Whatever parses, the values the flags show, given
// back as "--name=value" to a fresh tree, set the same values.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/args.h"
#include "platform/cli/command.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

namespace cli = jovix::platform::cli;
using jovix::fuzz::Fail;

// app [--verbose/-v --token/-t --wait/-w] { sub/s [--count/-c --size --cpu --tag] args..., leaf }
struct Tree {
  // The flags below get a null target instead of a variable, so their values are read back only
  // through LookupFlag and ValueText.
  std::unique_ptr<cli::Command> root = std::make_unique<cli::Command>();
  cli::Command* sub = nullptr;
  // Set by the Run callback; stays null when Execute ends without running a command.
  cli::Command* ran = nullptr;
  std::ostringstream out, err;

  Tree() {
    root->Use = "app";
    root->Version = "1.0";
    root->SetOut(out);
    root->SetErr(err);
    root->PersistentFlags().Bool(nullptr, "verbose", "v", false, "talk more");
    root->PersistentFlags().String(nullptr, "token", "t", "", "API token");
    root->PersistentFlags().Duration(nullptr, "wait", "w", std::chrono::seconds(5), "how long");
    // The callback holds this, so a Tree has to stay where it was built.
    auto record = [this](cli::Command& c, const cli::ArgList&) -> jovix::Error {
      ran = &c;
      return {};
    };
    auto s = std::make_unique<cli::Command>();
    s->Use = "sub [things]";
    s->Aliases = {"s"};
    s->Args = cli::MaximumNArgs(3);
    s->Run = record;
    // The casts pick the overload, int here and int64_t for size; a bare nullptr would fit both.
    s->Flags().Int(static_cast<int*>(nullptr), "count", "c", 1, "how many");
    s->Flags().Int(static_cast<int64_t*>(nullptr), "size", "", 0, "bytes");
    s->Flags().Float32(nullptr, "cpu", "", 0.5f, "cores");
    s->Flags().StringSlice(nullptr, "tag", "", {"a"}, "tags");
    sub = &root->AddCommand(std::move(s));
    auto leaf = std::make_unique<cli::Command>();
    leaf->Use = "leaf";
    leaf->Args = cli::NoArgs;
    leaf->Run = record;
    (void)root->AddCommand(std::move(leaf));
  }
};

// Both loops below walk this order. A flag added to Tree is compared only if it is named here too.
const char* const kFlags[] = {"verbose", "token", "wait", "count", "size", "cpu", "tag"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  cli::ArgList args;
  // The bound is inclusive, so an empty input gives one empty word and a trailing NUL adds one:
  // "s\0-c\0" gives "s", "-c" and "".
  for (size_t start = 0; start <= in.size();) {
    size_t end = in.find('\0', start);
    if (end == std::string_view::npos) end = in.size();
    args.emplace_back(in.substr(start, end - start));
    start = end + 1;
  }
  if (args.size() > 64) return 0;
  Tree t;
  if (!t.root->Execute(args).ok() || t.ran == nullptr) return 0;

  // Only the command's name and its flags go back; positional words are dropped, which both
  // commands accept.
  cli::ArgList again{t.ran->Name()};
  std::vector<std::string> shown;
  for (const char* name : kFlags) {
    cli::Flag* f = t.ran->LookupFlag(name);
    // A flag this command lacks takes no slot in shown.
    if (f == nullptr) continue;
    std::string v = f->ValueText();
    shown.push_back(v);
    // The list's text loses its first and last character, the enclosing pair, before it is given
    // back; shown keeps the full form for the comparison.
    if (f->Type() == "stringSlice") v = v.substr(1, v.size() - 2);
    again.push_back("--" + std::string(name) + "=" + v);
  }
  // A new tree starts from the defaults, so a value can match only by being parsed again or by
  // equalling its default.
  Tree fresh;
  if (jovix::Error e = fresh.root->Execute(again); !e.ok())
    Fail("shown values do not parse", e.text());
  if (fresh.ran == nullptr || fresh.ran->Name() != t.ran->Name())
    Fail("shown values run another command", in);
  // Counts found flags only, in step with shown; this relies on both trees having run the same
  // command, checked above.
  size_t i = 0;
  for (const char* name : kFlags) {
    cli::Flag* f = fresh.ran->LookupFlag(name);
    if (f == nullptr) continue;
    if (f->ValueText() != shown[i])
      Fail("shown value sets another one", shown[i] + " / " + f->ValueText());
    ++i;
  }
  return 0;
}
