// Decode speed of a workspace list: the body of N workspaces, written as the
// fake deployment writes them (its sample workspaces repeated with fresh ids
// and names, compact separators), decoded into std::vector<legacy::Workspace>
// by the stream decoder that `workspaces ls` uses, fed in pieces of a fixed
// size. Prints MB/s and ns per record (min and median of the runs), the page
// faults of the first decode, and a digest of the result so that two builds
// can be checked for the same records.
//
// Usage: json_bench [--counts 1000,10000] [--piece BYTES] [--runs N]
//                   [--body FILE] [--sample FILE] [--write FILE]
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/json/decoder.h"
#include "platform/json/parse.h"
#include "platform/json/record.h"
#include "platform/json/writer.h"

using namespace jovix;
using namespace jovix::platform;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
  std::vector<int> counts = {1000, 10000};
  size_t piece = 16384;
  int runs = 0;  // 0: as many as fit in about a second, at least 5
  std::string body_file;
  std::string sample = JOVIX_SOURCE_DIR "/tests/fakedeploy/sample-state.json";
  std::string write_file;
};

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The first session user's workspaces repeated to count, each with the id
// and name the benchmark of the whole command gives it.
std::string WorkspaceList(const json::Value& state, int count) {
  const json::Value* sessions = state.Find("sessions");
  const json::Value* all = state.Find("workspaces");
  if (!sessions || sessions->members().empty() || !all) {
    std::fprintf(stderr, "the sample state has no sessions or workspaces\n");
    std::exit(2);
  }
  const std::string& user = sessions->members().front().value.text();
  std::vector<const json::Value*> mine;
  for (const auto& w : all->items()) {
    const json::Value* uid = w.Find("user_id");
    if (uid && uid->text() == user) mine.push_back(&w);
  }
  if (mine.empty()) {
    std::fprintf(stderr, "the sample user has no workspaces\n");
    std::exit(2);
  }
  json::Value list = json::Value::Array();
  for (int i = 0; i < count; ++i) {
    json::Value w = *mine[static_cast<size_t>(i) % mine.size()];
    char id[32];
    std::snprintf(id, sizeof id, "%024x", i);
    w.Set("id", json::Value(std::string(id)));
    w.Set("name", json::Value(w.Find("name")->text() + "-" + std::to_string(i)));
    list.Append(std::move(w));
  }
  json::Writer writer(json::WriteOptions{.escape_html = false});
  writer.Write(list);
  auto text = writer.Take();
  if (!text.ok()) {
    std::fprintf(stderr, "cannot write the list: %s\n", text.error().text().c_str());
    std::exit(2);
  }
  return *text;
}

uint64_t Digest(std::string_view s) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
  return h;
}

long MinorFaults() {
  struct rusage u;
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// One decode of body, given to the decoder in pieces of at most piece bytes.
std::vector<legacy::Workspace> Decode(const std::string& body, size_t piece) {
  size_t pos = 0;
  json::Decoder d([&](char* buf, size_t cap) -> Result<size_t> {
    size_t n = std::min({cap, piece, body.size() - pos});
    std::memcpy(buf, body.data() + pos, n);
    pos += n;
    return n;
  });
  std::vector<legacy::Workspace> out;
  if (Error err = d.Decode(out); !err.ok()) {
    std::fprintf(stderr, "decode failed: %s\n", err.text().c_str());
    std::exit(1);
  }
  return out;
}

void Run(const std::string& body, const Options& o) {
  // What making the body freed goes back to the system, so the first decode
  // touches fresh pages as a command's does.
  ::malloc_trim(0);
  long faults = MinorFaults();
  auto start = Clock::now();
  std::vector<legacy::Workspace> first = Decode(body, o.piece);
  double first_s = std::chrono::duration<double>(Clock::now() - start).count();
  faults = MinorFaults() - faults;
  auto text = json::Marshal(first);
  uint64_t digest = text.ok() ? Digest(*text) : 0;
  size_t records = first.size();
  first = {};

  int runs = o.runs > 0 ? o.runs : std::clamp(static_cast<int>(1.0 / first_s), 5, 200);
  std::vector<double> secs;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    auto out = Decode(body, o.piece);
    secs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    if (out.size() != records) std::exit(1);
  }
  std::sort(secs.begin(), secs.end());
  double min = secs.front(), median = secs[secs.size() / 2];
  double mb = static_cast<double>(body.size()) / 1e6;
  std::printf(
      "%6zu records, %8.1f KB in %zu-byte pieces, %3d runs: %7.1f MB/s (median %7.1f), "
      "%6.0f ns/record (median %6.0f)\n",
      records, static_cast<double>(body.size()) / 1e3, o.piece, runs, mb / min, mb / median,
      min * 1e9 / static_cast<double>(records), median * 1e9 / static_cast<double>(records));
  std::printf("       first decode: %.2f ms, %ld page faults; result digest %016llx\n",
              first_s * 1e3, faults, static_cast<unsigned long long>(digest));
}

std::vector<int> ParseCounts(const char* arg) {
  std::vector<int> out;
  std::stringstream s(arg);
  std::string item;
  while (std::getline(s, item, ',')) {
    if (int n = std::atoi(item.c_str()); n > 0) out.push_back(n);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    const char* v = argv[i + 1];
    if (flag == "--counts") {
      o.counts = ParseCounts(v);
    } else if (flag == "--piece") {
      o.piece = static_cast<size_t>(std::max(1L, std::atol(v)));
    } else if (flag == "--runs") {
      o.runs = std::atoi(v);
    } else if (flag == "--body") {
      o.body_file = v;
    } else if (flag == "--sample") {
      o.sample = v;
    } else if (flag == "--write") {
      o.write_file = v;
    } else {
      std::fprintf(stderr, "unknown flag %s\n", flag.c_str());
      return 2;
    }
  }
  if (!o.body_file.empty()) {
    Run(ReadFile(o.body_file), o);
    return 0;
  }
  auto state = json::Parse(ReadFile(o.sample));
  if (!state.ok()) {
    std::fprintf(stderr, "cannot parse %s: %s\n", o.sample.c_str(), state.error().text().c_str());
    return 2;
  }
  for (int count : o.counts) {
    std::string body = WorkspaceList(*state, count);
    if (!o.write_file.empty()) std::ofstream(o.write_file, std::ios::binary) << body;
    Run(body, o);
  }
  return 0;
}
