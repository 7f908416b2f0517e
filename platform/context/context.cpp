/*
 * Runs a tree of cancellable contexts, each backed by a reference-counted State. A child hooks its
 * End onto the parent through OnDone, so an end started by a CancelFunc or the timer thread flows
 * down as callbacks. Waiters sleep on the state's condition variable, which also tells a
 * Registration that its callback has returned. A child holds its parent strongly, but the parent's
 * callback holds the child weakly, so a forgotten child can die and unhook itself.
 */
#include "platform/context/context.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace jovix::platform::context {

const Error Canceled = errors::New("context canceled");
const Error DeadlineExceeded = errors::New("context deadline exceeded");

struct Context::State {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  Error err;
  std::optional<Clock::time_point> deadline;
  std::map<uint64_t, std::function<void()>> callbacks;
  uint64_t next_id = 0;
  Registration parent_link;
  // Set once before the context is shared; read without the lock.
  std::shared_ptr<State> parent;
  const void* key = nullptr;
  std::shared_ptr<const void> value;

  // Callbacks run one at a time outside the lock; `running` lets a
  // registration dropped on another thread wait until its callback returns,
  // so whatever the callback touches may be freed right after.
  uint64_t running = 0;
  bool is_running = false;
  std::thread::id runner;

  // The first call wins: done and err are set together under the lock, and a later cancel or
  // deadline changes nothing. Setting done first also stops OnDone from adding entries, so the
  // loop below ends.
  void End(const Error& why) {
    std::unique_lock lk(m);
    if (done) return;
    done = true;
    err = why;
    cv.notify_all();
    while (!callbacks.empty()) {
      // The lowest id comes first, so callbacks run in the order they were registered.
      auto node = callbacks.extract(callbacks.begin());
      running = node.key();
      is_running = true;
      runner = std::this_thread::get_id();
      lk.unlock();
      node.mapped()();
      node.mapped() = nullptr;  // captured state released outside the lock
      lk.lock();
      is_running = false;
      cv.notify_all();
    }
    // The link to the parent is no longer needed once this context has ended.
    Registration link = std::move(parent_link);
    // link is destroyed after this, so its reset takes the parent's lock without holding this one.
    // If the parent's own End led here, runner on the parent is this thread and reset does not
    // wait for itself.
    lk.unlock();
  }
};

struct Registration::Impl {
  std::weak_ptr<Context::State> state;
  uint64_t id = 0;
};

Registration& Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    reset();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

Registration::~Registration() { reset(); }

// A callback still registered is erased and never runs; one running on another thread is waited
// for. If it has finished, or this thread is the runner, there is no wait, so a callback may drop
// its own registration.
void Registration::reset() {
  if (!impl_) return;
  std::function<void()> dropped;  // destroyed outside the lock
  if (auto s = impl_->state.lock()) {
    std::unique_lock lk(s->m);
    auto it = s->callbacks.find(impl_->id);
    if (it != s->callbacks.end()) {
      dropped = std::move(it->second);
      s->callbacks.erase(it);
    } else if (s->runner != std::this_thread::get_id()) {
      const auto id = impl_->id;
      s->cv.wait(lk, [&] { return !(s->is_running && s->running == id); });
    }
  }
  impl_.reset();
}

namespace {

// One thread fires every deadline; it exists only once a deadline is set and
// is joined when the process exits normally.
class Timers {
 public:
  static Timers& Get() {
    static Timers t;
    return t;
  }

  // The weak pointer lets an abandoned context die before its deadline; Run then just discards the
  // entry.
  void Add(Clock::time_point at, std::weak_ptr<Context::State> s) {
    std::lock_guard lk(m_);
    q_.push(Entry{at, std::move(s)});
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    cv_.notify_one();
  }

  ~Timers() {
    {
      std::lock_guard lk(m_);
      stop_ = true;
    }
    cv_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Entry {
    Clock::time_point at;
    std::weak_ptr<Context::State> s;
    bool operator>(const Entry& o) const { return at > o.at; }
  };

  void Run() {
    std::unique_lock lk(m_);
    while (!stop_) {
      if (q_.empty()) {
        cv_.wait(lk);
        continue;
      }
      // A copy, since Add may reorder or reallocate the queue while wait_until has released the
      // lock.
      auto at = q_.top().at;
      if (Clock::now() < at) {
        cv_.wait_until(lk, at);
        continue;
      }
      auto s = q_.top().s.lock();
      q_.pop();
      if (!s) continue;
      // Callbacks started by End may set new deadlines, and Add needs this lock.
      lk.unlock();
      s->End(DeadlineExceeded);
      lk.lock();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> q_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

Context::Context() = default;

Context Background() { return Context(); }

bool Context::Done() const {
  if (!s_) return false;
  std::lock_guard lk(s_->m);
  return s_->done;
}

Error Context::Err() const {
  if (!s_) return {};
  std::lock_guard lk(s_->m);
  return s_->err;
}

std::optional<Clock::time_point> Context::Deadline() const {
  if (!s_) return std::nullopt;
  std::lock_guard lk(s_->m);
  return s_->deadline;
}

// done is checked and the callback stored under one lock, so an end on another thread either finds
// the entry or leaves fn to be run here.
Registration Context::OnDone(std::function<void()> fn) const {
  Registration r;
  if (!s_) return r;
  {
    std::lock_guard lk(s_->m);
    if (!s_->done) {
      r.impl_ = std::make_shared<Registration::Impl>();
      r.impl_->state = s_;
      r.impl_->id = s_->next_id++;
      s_->callbacks.emplace(r.impl_->id, std::move(fn));
      return r;
    }
  }
  fn();
  return r;
}

bool Context::WaitFor(Clock::duration d) const {
  if (!s_) {
    std::this_thread::sleep_for(d);
    return false;
  }
  std::unique_lock lk(s_->m);
  return s_->cv.wait_for(lk, d, [&] { return s_->done; });
}

void Context::Wait() const {
  if (!s_) {
    // The background context never ends: block for good.
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock lk(m);
    cv.wait(lk, [] { return false; });
    return;
  }
  std::unique_lock lk(s_->m);
  s_->cv.wait(lk, [&] { return s_->done; });
}

std::shared_ptr<const void> Context::Value(const void* key) const {
  for (const State* s = s_.get(); s; s = s->parent.get()) {
    // Contexts without a value have a null key; the second test keeps a null lookup from matching
    // them.
    if (s->key == key && s->key) return s->value;
  }
  return nullptr;
}

void CancelFunc::operator()() const {
  if (s_) s_->End(Canceled);
}

namespace {

// Builds a linked state with the earlier of the two deadlines: a parent due in 1 hour and a
// request for 2 give 1. If the parent has already ended, OnDone ends the child before it returns.
std::shared_ptr<Context::State> Child(const Context& parent,
                                      std::optional<Clock::time_point> deadline) {
  auto s = std::make_shared<Context::State>();
  auto pd = parent.Deadline();
  if (pd && (!deadline || *pd < *deadline)) deadline = pd;
  s->deadline = deadline;
  std::weak_ptr<Context::State> weak = s;
  Registration link = parent.OnDone([weak, parent] {
    if (auto c = weak.lock()) c->End(parent.Err());
  });
  {
    std::lock_guard lk(s->m);
    // The parent may end just before this; the child's End has then already cleared parent_link,
    // so link is dropped on return, after the lock is released.
    if (!s->done) s->parent_link = std::move(link);
  }
  return s;
}

}  // namespace

std::pair<Context, CancelFunc> WithCancel(const Context& parent) {
  auto s = Child(parent, std::nullopt);
  s->parent = parent.s_;
  return {Context(s), CancelFunc(s)};
}

std::pair<Context, CancelFunc> WithDeadline(const Context& parent, Clock::time_point deadline) {
  auto s = Child(parent, deadline);
  s->parent = parent.s_;
  if (Clock::now() >= *s->deadline) {
    s->End(DeadlineExceeded);
  } else {
    Timers::Get().Add(*s->deadline, s);
  }
  return {Context(s), CancelFunc(s)};
}

Context WithValue(const Context& parent, const void* key, std::shared_ptr<const void> value) {
  auto s = Child(parent, std::nullopt);
  // End does not read parent, key or value, so they can be set after linking, but only before the
  // Context is handed out.
  s->parent = parent.s_;
  s->key = key;
  s->value = std::move(value);
  return Context(s);
}

std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Clock::duration timeout) {
  return WithDeadline(parent, Clock::now() + timeout);
}

}  // namespace jovix::platform::context
