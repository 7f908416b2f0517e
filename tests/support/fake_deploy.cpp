#include "tests/support/fake_deploy.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/context/context.h"
#include "platform/fsutil/fsutil.h"
#include "platform/http/client.h"
#include "platform/json/parse.h"
#include "platform/json/record.h"

extern char** environ;

namespace jovix::tests_support {

namespace errors = platform::errors;
namespace json = platform::json;
using namespace std::chrono_literals;

namespace {

// Polls without blocking: waitpid returns 0 while the child runs and its pid once it has ended.
// That successful call also reaps the child, so the pid must not be signalled or waited for
// afterwards.
bool exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

Result<std::unique_ptr<FakeDeploy>> FakeDeploy::StartIn(std::string_view source_dir,
                                                        std::string_view state) {
  std::unique_ptr<FakeDeploy> f(new FakeDeploy());
  std::string tmpl = platform::fsutil::TempDir() + "/fakedeploy-XXXXXX";
  if (!mkdtemp(tmpl.data())) return errors::New("mkdtemp failed");
  f->dir_ = tmpl;
  std::string src(source_dir);
  std::string state_path = src + "/tests/fakedeploy/sample-state.json";
  std::string state_text;
  if (state.empty()) {
    auto t = platform::fsutil::ReadFile(state_path);
    if (!t.ok()) return errors::Wrap(t.error(), "read sample state");
    state_text = std::move(t).value();
  } else {
    state_text = std::string(state);
    state_path = f->dir_ + "/state.json";
    if (Error err = platform::fsutil::WriteFileAtomic(state_path, state_text, 0600); !err.ok())
      return err;
  }
  auto parsed = json::Parse(state_text);
  if (!parsed.ok()) return errors::Wrap(parsed.error(), "parse state");
  if (const json::Value* s = parsed->Find("sessions");
      s && s->is_object() && !s->members().empty()) {
    f->token_ = s->members().front().key;
  }

  std::string port_file = f->dir_ + "/port";
  std::string log_file = f->dir_ + "/log";
  int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log < 0) return errors::New("open fake deployment log");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, log, 1);
  posix_spawn_file_actions_adddup2(&fa, log, 2);
  std::string script = src + "/tests/fakedeploy/fakedeploy.py";
  std::vector<std::string> args = {"/usr/bin/python3", script,    "--state",
                                   state_path,         "--host",  "127.0.0.1",
                                   "--port-file",      port_file, "--exit-with-parent"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(log);
  if (rc != 0) return errors::New("spawn fake deployment: " + std::string(strerror(rc)));
  f->pid_ = pid;

  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (true) {
    auto text = platform::fsutil::ReadFile(port_file);
    if (text.ok() && !text->empty()) {
      f->port_ = std::atoi(text->c_str());
      if (f->port_ > 0) break;
    }
    if (exited(f->pid_)) {
      f->pid_ = -1;
      return errors::New("fake deployment exited: " + f->Log());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return errors::New("fake deployment did not start: " + f->Log());
    }
    std::this_thread::sleep_for(10ms);
  }
  return f;
}

FakeDeploy::~FakeDeploy() {
  if (pid_ > 0) {
    // Asks first, then forces: up to 5 s of 10 ms polls after SIGTERM, then SIGKILL and a blocking
    // waitpid so that no zombie stays. exited comes first in the loop condition, so gone holds the
    // result of the last poll even when time runs out.
    kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    bool gone = false;
    while (!(gone = exited(pid_)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    if (!gone) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

std::string FakeDeploy::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

platform::url::URL FakeDeploy::URL(std::string_view path) const {
  auto u = platform::url::Parse(url(path));
  return u.ok() ? *u : platform::url::URL();
}

std::string FakeDeploy::Log() const {
  auto t = platform::fsutil::ReadFile(dir_ + "/log");
  return t.ok() ? *t : std::string();
}

Result<std::string> FakeDeploy::Call(std::string_view method, std::string_view path,
                                     std::string_view body) const {
  // One 20 s limit spans both the request and the reading of the body, as both use ctx.
  auto [ctx, cancel] = platform::context::WithTimeout(platform::context::Background(), 20s);
  platform::context::ScopedCancel release(cancel);
  platform::http::Request req;
  req.method = std::string(method);
  auto u = platform::url::Parse(url(path));
  if (!u.ok()) return u.error();
  req.url = *u;
  if (!body.empty()) {
    req.body = std::string(body);
    req.headers.Set("Content-Type", "application/json");
  }
  auto resp = platform::http::Client().Do(ctx, std::move(req));
  if (!resp.ok()) return resp.error();
  auto text = resp->body.ReadAll(ctx);
  if (!text.ok()) return text.error();
  // Integer division keeps the hundreds: 204 gives 2 and passes, 302 gives 3 and fails with the
  // response body in the message.
  if (resp->status_code / 100 != 2) {
    return errors::New(std::string(method) + " " + std::string(path) + ": " +
                       std::to_string(resp->status_code) + " " + *text);
  }
  return text;
}

Result<std::vector<json::Value>> FakeDeploy::Requests(int since) const {
  auto text = Call("GET", "/__fake/requests?since=" + std::to_string(since));
  if (!text.ok()) return text.error();
  auto v = json::Parse(*text);
  if (!v.ok()) return v.error();
  const json::Value* list = v->Find("requests");
  if (!list || !list->is_array()) return errors::New("no requests list");
  return list->items();
}

Result<std::vector<json::Value>> FakeDeploy::RequestsTo(std::string_view path) const {
  auto all = Requests();
  if (!all.ok()) return all.error();
  std::vector<json::Value> out;
  for (auto& r : *all) {
    // Text gives an empty string for a missing field, so an empty path also matches records
    // without decoded_path.
    if (Text(r, "decoded_path") == path) out.push_back(r);
  }
  return out;
}

Error FakeDeploy::ClearRequests() const {
  auto r = Call("DELETE", "/__fake/requests");
  return r.ok() ? Error() : r.error();
}

Error FakeDeploy::Reset() const {
  auto r = Call("POST", "/__fake/reset");
  return r.ok() ? Error() : r.error();
}

Error FakeDeploy::SetState(std::string_view state) const {
  auto r = Call("POST", "/__fake/state", state);
  return r.ok() ? Error() : r.error();
}

Result<json::Value> FakeDeploy::State() const {
  auto text = Call("GET", "/__fake/state");
  if (!text.ok()) return text.error();
  return json::Parse(*text);
}

Error FakeDeploy::AddOverride(std::string_view override_json) const {
  auto r = Call("POST", "/__fake/overrides", override_json);
  return r.ok() ? Error() : r.error();
}

std::string Text(const json::Value& v, std::string_view key) {
  const json::Value* f = v.Find(key);
  if (!f || !f->is_string()) return {};
  return f->text();
}

bool HasHeader(const json::Value& req, std::string_view name, std::string* value) {
  const json::Value* hs = req.Find("headers");
  if (!hs || !hs->is_array()) return false;
  // Headers are a list of name and value pairs; the first match wins, and *value is left untouched
  // when none matches.
  for (const auto& pair : hs->items()) {
    if (pair.items().size() != 2) continue;
    if (json::FoldEqual(pair.items()[0].text(), name)) {
      if (value) *value = pair.items()[1].text();
      return true;
    }
  }
  return false;
}

}  // namespace jovix::tests_support
