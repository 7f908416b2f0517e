#include "platform/webrtc/data_channel.h"

#include <algorithm>
#include <cstring>

#include "platform/webrtc/internal/channel_impl.h"

namespace jovix::platform::webrtc {

const Error ErrChannelClosed = errors::New("data channel closed");

const char* ChannelStateName(ChannelState s) {
  switch (s) {
    case ChannelState::kConnecting: return "connecting";
    case ChannelState::kOpen: return "open";
    case ChannelState::kClosing: return "closing";
    case ChannelState::kClosed: return "closed";
  }
  return "unknown";
}

namespace internal {

void ChannelCore::Emit(std::function<void()> ChannelCore::*which) {
  sink_->Post([self = shared_from_this(), which] {
    std::function<void()> fn;
    {
      std::lock_guard lk(self->mu);
      if (self->shut) return;
      fn = (*self).*which;
      if (which == &ChannelCore::on_open) {
        if (!fn || self->open_fired) return;
        self->open_fired = true;
      }
    }
    if (fn) fn();
  });
}

void ChannelCore::Observe(::webrtc::DataChannelInterface* dc) {
  dc_ = dc;
  OnStateChange();
}

void ChannelCore::OnStateChange() {
  auto st = dc_->state();
  SetState(st);
  if (st == ::webrtc::DataChannelInterface::kOpen) {
    {
      std::lock_guard lk(mu);
      if (opened) return;
      opened = true;
    }
    cv.notify_all();
    Emit(&ChannelCore::on_open);
  } else if (st == ::webrtc::DataChannelInterface::kClosed) {
    MarkClosed();
  }
}

void ChannelCore::SetState(::webrtc::DataChannelInterface::DataState s) {
  switch (s) {
    case ::webrtc::DataChannelInterface::kConnecting: state = ChannelState::kConnecting; break;
    case ::webrtc::DataChannelInterface::kOpen: state = ChannelState::kOpen; break;
    case ::webrtc::DataChannelInterface::kClosing: state = ChannelState::kClosing; break;
    case ::webrtc::DataChannelInterface::kClosed: state = ChannelState::kClosed; break;
  }
}

void ChannelCore::MarkClosed() {
  {
    std::lock_guard lk(mu);
    if (closed) return;
    closed = true;
  }
  buffered = 0;  // a closed channel drops its send queue
  cv.notify_all();
  Emit(&ChannelCore::on_close);
}

void ChannelCore::OnMessage(const ::webrtc::DataBuffer& buffer) {
  {
    std::lock_guard lk(mu);
    if (shut) return;
    queue.push_back(Received{buffer.data, buffer.binary});
    window_->Queued(buffer.data.size());
  }
  cv.notify_all();
}

void ChannelCore::OnBufferedAmountChange(uint64_t sent) {
  uint64_t before = buffered.load(), now;
  do {
    now = before - std::min(before, sent);
  } while (!buffered.compare_exchange_weak(before, now));
  uint64_t thr;
  {
    std::lock_guard lk(mu);
    thr = low_threshold;
  }
  if (before > thr && now <= thr) Emit(&ChannelCore::on_low);
}

void ChannelCore::Take(size_t n) {
  Received& head = queue.front();
  head.taken += n;
  if (head.taken == head.data.size()) queue.pop_front();
  window_->Taken(n);
}

Result<Message> ChannelCore::Read(const Context& ctx) {
  auto reg = ctx.OnDone([this] {
    { std::lock_guard lk(mu); }
    cv.notify_all();
  });
  std::unique_lock lk(mu);
  cv.wait(lk, [&] { return !queue.empty() || closed || shut || ctx.Done(); });
  if (!queue.empty()) {
    const Received& head = queue.front();
    Message m{std::string(head.data.cdata<char>() + head.taken, head.data.size() - head.taken),
              head.binary};
    Take(m.data.size());
    return m;
  }
  if (closed || shut) return ErrChannelClosed;
  return ctx.Err();
}

Result<size_t> ChannelCore::ReadSome(const Context& ctx, std::span<char> buf) {
  if (buf.empty()) return size_t{0};
  auto reg = ctx.OnDone([this] {
    { std::lock_guard lk(mu); }
    cv.notify_all();
  });
  std::unique_lock lk(mu);
  cv.wait(lk, [&] {
    // An empty message carries nothing for a byte reader.
    while (!queue.empty() && queue.front().data.size() == 0) queue.pop_front();
    return !queue.empty() || closed || shut || ctx.Done();
  });
  if (!queue.empty()) {
    const Received& head = queue.front();
    size_t n = std::min(buf.size(), head.data.size() - head.taken);
    std::memcpy(buf.data(), head.data.cdata<char>() + head.taken, n);
    Take(n);
    return n;
  }
  if (closed || shut) return ErrChannelClosed;
  return ctx.Err();
}

Error ChannelCore::WaitOpen(const Context& ctx) {
  auto reg = ctx.OnDone([this] {
    { std::lock_guard lk(mu); }
    cv.notify_all();
  });
  std::unique_lock lk(mu);
  cv.wait(lk, [&] { return opened || closed || shut || ctx.Done(); });
  if (closed || shut) return ErrChannelClosed;
  if (opened) return {};
  return ctx.Err();
}

void ChannelCore::Shutdown() {
  {
    std::lock_guard lk(mu);
    shut = true;
    on_low = on_open = on_close = nullptr;
    size_t held = 0;
    for (const Received& r : queue) held += r.data.size() - r.taken;
    queue.clear();
    window_->Taken(held);
  }
  cv.notify_all();
}

}  // namespace internal

DataChannel::Impl::~Impl() {
  core->Shutdown();
  dc->UnregisterObserver();
  dc->Close();
  dc = nullptr;
}

std::shared_ptr<DataChannel> WrapChannel(std::shared_ptr<Factory::Impl> factory,
                                         std::shared_ptr<internal::EventSink> sink,
                                         rtc::scoped_refptr<::webrtc::DataChannelInterface> dc,
                                         std::weak_ptr<internal::ChannelCore>* core_out) {
  auto impl = std::make_unique<DataChannel::Impl>();
  impl->core = std::make_shared<internal::ChannelCore>(factory->window, std::move(sink));
  *core_out = impl->core;
  impl->factory = std::move(factory);
  impl->dc = dc;
  // On the signalling thread, where its state changes: the state read here
  // cannot overtake a newer one, and an opening before the observer was in
  // place is not missed.
  auto* core = impl->core.get();
  auto observe = [&] {
    dc->RegisterObserver(core);
    core->Observe(dc.get());
  };
  // A blocking call from the signalling thread onto itself trips a check.
  if (impl->factory->signaling->IsCurrent()) {
    observe();
  } else {
    impl->factory->signaling->BlockingCall(observe);
  }
  return std::make_shared<DataChannel>(std::move(impl));
}

DataChannel::DataChannel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DataChannel::~DataChannel() = default;

std::string DataChannel::Label() const { return impl_->dc->label(); }
std::string DataChannel::Protocol() const { return impl_->dc->protocol(); }
bool DataChannel::Ordered() const { return impl_->dc->ordered(); }
int DataChannel::Id() const { return impl_->dc->id(); }

ChannelState DataChannel::State() const {
  {
    std::lock_guard lk(impl_->core->mu);
    if (impl_->core->closed) return ChannelState::kClosed;
  }
  return impl_->core->state;
}

Error DataChannel::Send(std::string_view data, bool binary) {
  if (State() != ChannelState::kOpen) {
    return errors::Wrap(ErrChannelClosed, "send");
  }
  auto& buffered = impl_->core->buffered;
  // Counted before the library can report the message sent.
  if (buffered.fetch_add(data.size()) + data.size() > internal::kMaxBufferedSend) {
    buffered -= data.size();
    return errors::New("send: data channel send buffer full");
  }
  ::webrtc::DataBuffer buf(rtc::CopyOnWriteBuffer(data.data(), data.size()), binary);
  if (!impl_->dc->Send(buf)) {
    impl_->core->OnBufferedAmountChange(data.size());
    if (State() != ChannelState::kOpen) return errors::Wrap(ErrChannelClosed, "send");
    return errors::New("send: data channel refused the message");
  }
  return {};
}

Result<Message> DataChannel::Read(const Context& ctx) { return impl_->core->Read(ctx); }
Result<size_t> DataChannel::ReadSome(const Context& ctx, std::span<char> buf) {
  return impl_->core->ReadSome(ctx, buf);
}
Error DataChannel::WaitOpen(const Context& ctx) { return impl_->core->WaitOpen(ctx); }
uint64_t DataChannel::BufferedAmount() const { return impl_->core->buffered; }

uint64_t DataChannel::UnsentAmount() const {
  int id = impl_->dc->id();
  uint64_t queued = impl_->core->buffered;
  if (id < 0) return queued;
  auto* factory = impl_->factory.get();
  return queued + factory->network->BlockingCall([&] { return factory->window->Unsent(id); });
}

void DataChannel::SetBufferedAmountLowThreshold(uint64_t threshold) {
  std::lock_guard lk(impl_->core->mu);
  impl_->core->low_threshold = threshold;
}

void DataChannel::OnBufferedAmountLow(std::function<void()> fn) {
  std::lock_guard lk(impl_->core->mu);
  impl_->core->on_low = std::move(fn);
}

void DataChannel::OnOpen(std::function<void()> fn) {
  bool open;
  {
    std::lock_guard lk(impl_->core->mu);
    impl_->core->on_open = std::move(fn);
    open = impl_->core->opened;
  }
  if (open) impl_->core->Emit(&internal::ChannelCore::on_open);
}

void DataChannel::OnClose(std::function<void()> fn) {
  std::lock_guard lk(impl_->core->mu);
  impl_->core->on_close = std::move(fn);
}

void DataChannel::Close() {
  // Reported at once: a reader need not wait for the closing handshake.
  impl_->core->MarkClosed();
  impl_->dc->Close();
}

}  // namespace jovix::platform::webrtc
