#include "platform/webrtc/data_channel.h"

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

void ChannelCore::OnStateChange() {
  auto st = dc_->state();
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

void ChannelCore::MarkClosed() {
  {
    std::lock_guard lk(mu);
    if (closed) return;
    closed = true;
  }
  cv.notify_all();
  Emit(&ChannelCore::on_close);
}

void ChannelCore::OnMessage(const ::webrtc::DataBuffer& buffer) {
  bool hold = false;
  {
    std::lock_guard lk(mu);
    if (shut) return;
    queue.push_back(Message{std::string(buffer.data.cdata<char>(), buffer.data.size()), buffer.binary});
    queued_bytes += buffer.data.size();
    if (queued_bytes >= kReceiveQueueBytes && !holding) hold = holding = true;
  }
  cv.notify_all();
  if (!hold) return;
  // Messages reach us on the signalling thread after the network thread has
  // taken them off the wire; holding the network thread until the reader
  // catches up is what stops the transport from reading more.
  network_->PostTask([self = shared_from_this()] {
    std::unique_lock lk(self->mu);
    self->cv.wait(lk, [&] { return self->queued_bytes < kReceiveQueueBytes || self->shut || self->closed; });
    self->holding = false;
  });
}

void ChannelCore::OnBufferedAmountChange(uint64_t sent) {
  uint64_t now = dc_->buffered_amount();
  uint64_t before = now + sent;
  uint64_t thr;
  {
    std::lock_guard lk(mu);
    thr = low_threshold;
  }
  if (before > thr && now <= thr) Emit(&ChannelCore::on_low);
}

Result<Message> ChannelCore::Read(const Context& ctx) {
  auto reg = ctx.OnDone([this] {
    { std::lock_guard lk(mu); }
    cv.notify_all();
  });
  std::unique_lock lk(mu);
  cv.wait(lk, [&] { return !queue.empty() || closed || shut || ctx.Done(); });
  if (!queue.empty()) {
    Message m = std::move(queue.front());
    queue.pop_front();
    queued_bytes -= m.data.size();
    lk.unlock();
    cv.notify_all();
    return m;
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
  impl->core = std::make_shared<internal::ChannelCore>(factory->network.get(), std::move(sink), dc.get());
  *core_out = impl->core;
  impl->factory = std::move(factory);
  impl->dc = dc;
  dc->RegisterObserver(impl->core.get());
  // The channel may have opened before the observer was in place.
  if (dc->state() == ::webrtc::DataChannelInterface::kOpen) impl->core->OnStateChange();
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
  switch (impl_->dc->state()) {
    case ::webrtc::DataChannelInterface::kConnecting: return ChannelState::kConnecting;
    case ::webrtc::DataChannelInterface::kOpen: return ChannelState::kOpen;
    case ::webrtc::DataChannelInterface::kClosing: return ChannelState::kClosing;
    case ::webrtc::DataChannelInterface::kClosed: return ChannelState::kClosed;
  }
  return ChannelState::kClosed;
}

Error DataChannel::Send(std::string_view data, bool binary) {
  if (State() != ChannelState::kOpen) {
    return errors::Wrap(ErrChannelClosed, "send");
  }
  if (impl_->dc->buffered_amount() + data.size() > internal::kMaxBufferedSend) {
    return errors::New("send: data channel send buffer full");
  }
  ::webrtc::DataBuffer buf(rtc::CopyOnWriteBuffer(data.data(), data.size()), binary);
  if (!impl_->dc->Send(buf)) {
    if (impl_->dc->state() != ::webrtc::DataChannelInterface::kOpen) return errors::Wrap(ErrChannelClosed, "send");
    return errors::New("send: data channel refused the message");
  }
  return {};
}

Result<Message> DataChannel::Read(const Context& ctx) { return impl_->core->Read(ctx); }
Error DataChannel::WaitOpen(const Context& ctx) { return impl_->core->WaitOpen(ctx); }
uint64_t DataChannel::BufferedAmount() const { return impl_->dc->buffered_amount(); }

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
  // Reported at once, and a network thread held for this channel's full
  // queue is let go before the library needs it for the closing handshake.
  impl_->core->MarkClosed();
  impl_->dc->Close();
}

}  // namespace jovix::platform::webrtc
