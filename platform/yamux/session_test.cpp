/*
 * Drives a server session from the far end of a socketpair with hand-built frames, and checks both
 * the frames that come back and what the session and stream calls return. A Fixture holds the two
 * ends: Peer encodes frames onto its descriptor and decodes the replies, while the session works
 * on its own threads behind the other one. Since those threads run on their own time, a test that
 * needs an earlier frame to have been handled sends a ping after it and waits for the ACK, or
 * waits for another visible effect. Keep-alive is off by default here, so that no unasked ping
 * mixes with the frames under test.
 */
#include "platform/yamux/session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <thread>

#include "platform/yamux/fd_stream.h"
#include "platform/yamux/frame.h"

namespace jovix::platform::yamux {
namespace {

using namespace std::chrono_literals;

// The client end, speaking raw frames over one half of a socketpair.
class Peer {
 public:
  // Takes over fd and closes it on destruction, so resetting the optional in Fixture is how a test
  // hangs up.
  explicit Peer(int fd) : fd_(fd) {}
  ~Peer() { ::close(fd_); }

  // len goes into the header as given and is not compared with payload: for a window update it is
  // credit, for a ping the value to echo, for a GoAway the code. SendData makes the two agree.
  void Send(FrameType t, uint16_t flags, uint32_t id, uint32_t len,
            std::span<const uint8_t> payload = {}) {
    auto h = Encode(Header{t, flags, id, len});
    std::vector<uint8_t> b(h.begin(), h.end());
    b.insert(b.end(), payload.begin(), payload.end());
    SendRaw(b);
  }
  void SendData(uint32_t id, const std::string& s, uint16_t flags = 0) {
    Send(FrameType::Data, flags, id, uint32_t(s.size()),
         std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
  }
  void SendRaw(std::span<const uint8_t> b) {
    size_t off = 0;
    while (off < b.size()) {
      // send may take only part of the bytes, hence off. MSG_NOSIGNAL turns a write to a closed
      // socket into an error; without it SIGPIPE would end the test process.
      auto n = ::send(fd_, b.data() + off, b.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;  // the session hung up; the test checks for that
      off += size_t(n);
    }
  }

  struct Frame {
    Header h;
    std::string data;
  };
  // The next frame within the timeout (nullopt on timeout or end).
  std::optional<Frame> Next(std::chrono::milliseconds timeout = 5s) {
    uint8_t hb[kHeaderSize];
    if (!ReadFull(hb, kHeaderSize, timeout)) return std::nullopt;
    auto h = Decode(std::span<const uint8_t, kHeaderSize>(hb, kHeaderSize));
    if (!h.ok()) return std::nullopt;
    Frame f{*h, {}};
    // Only a data frame's length counts bytes that follow. Reading a body for a ping of value
    // 0xabcdef would wait for bytes that never come.
    if (h->type == FrameType::Data) {
      f.data.resize(h->length);
      if (h->length && !ReadFull(reinterpret_cast<uint8_t*>(f.data.data()), h->length, timeout))
        return std::nullopt;
    }
    return f;
  }
  // Skips frames until one matches.
  std::optional<Frame> NextOf(FrameType t, uint16_t flags_mask = 0,
                              std::chrono::milliseconds timeout = 5s) {
    // Skipped frames are gone for later calls, so a test must ask for frames in the order they
    // arrive. The timeout starts anew for each frame. A mask of 0 takes any flags, and a mask of
    // ACK also takes a frame with further flags set.
    for (;;) {
      auto f = Next(timeout);
      if (!f) return f;
      if (f->h.type == t && (f->h.flags & flags_mask) == flags_mask) return f;
    }
  }
  // True when the session closed its end (EOF) within the timeout.
  bool SeesEOF(std::chrono::milliseconds timeout = 5s) {
    // EOF comes only after the bytes still queued in the socket, so those are read and dropped
    // first. A recv error, such as a connection reset, counts as the end too.
    for (;;) {
      uint8_t b[4096];
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, int(timeout.count())) <= 0) return false;
      auto n = ::recv(fd_, b, sizeof b, 0);
      if (n <= 0) return true;
    }
  }
  int fd() const { return fd_; }

 private:
  // Loops because a stream socket may hand over a header or body in pieces. The timeout bounds
  // each wait, not the whole read. After a false partway through, the bytes already taken are lost
  // and the next read would not start at a frame.
  bool ReadFull(uint8_t* b, size_t n, std::chrono::milliseconds timeout) {
    size_t off = 0;
    while (off < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, int(timeout.count())) <= 0) return false;
      auto k = ::recv(fd_, b + off, n - off, 0);
      if (k <= 0) return false;
      off += size_t(k);
    }
    return true;
  }
  int fd_;
};

// session is declared after peer and so is destroyed first, while the peer's descriptor is still
// open.
struct Fixture {
  explicit Fixture(Config cfg = Quiet()) {
    int sv[2];
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    peer.emplace(sv[1]);
    auto s = Session::Server(std::make_unique<FdStream>(sv[0]), cfg);
    EXPECT_TRUE(s.ok());
    session = std::move(*s);
  }
  // Everything but keep-alive keeps its default, including the stream window, which the tests
  // below count as 4 * 64 KiB = 256 KiB.
  static Config Quiet() {
    Config c;
    c.EnableKeepAlive = false;
    return c;
  }
  // Opens stream id from the peer and accepts it; the ACK is consumed.
  std::shared_ptr<Stream> Open(uint32_t id) {
    peer->Send(FrameType::WindowUpdate, flag::SYN, id, 0);
    auto st = session->Accept(Context());
    EXPECT_TRUE(st.ok());
    // The ACK is itself a window update. Left unread, it would be taken by the first
    // NextOf(WindowUpdate) of a test that waits for credit.
    auto ack = peer->NextOf(FrameType::WindowUpdate, flag::ACK);
    EXPECT_TRUE(ack && ack->h.stream_id == id);
    return st.ok() ? *st : nullptr;
  }
  std::optional<Peer> peer;
  std::unique_ptr<Session> session;
};

// One Read may return less than asked, so this collects until n bytes are there. It stops at the
// first error, so a short result means a failed read.
std::string ReadAll(Stream& s, size_t n) {
  std::string out;
  std::vector<uint8_t> buf(65536);
  while (out.size() < n) {
    auto r = s.Read(Context(), buf);
    if (!r.ok()) break;
    out.append(reinterpret_cast<char*>(buf.data()), *r);
  }
  return out;
}

// The span borrows from s. A temporary string, as in Bytes("world"), lives until the end of the
// full expression, which covers a Write called in it.
std::span<const uint8_t> Bytes(const std::string& s) {
  return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(YamuxSession, StreamCarriesDataBothWaysAndEndsWithFinOnBothSides) {
  Fixture f;
  // SYN on a data frame opens the stream and brings its first bytes along.
  f.peer->SendData(1, "hello", flag::SYN);
  auto st = f.session->Accept(Context());
  ASSERT_TRUE(st.ok());
  auto s = *st;
  EXPECT_EQ(s->ID(), 1u);
  // Next and not NextOf: the ACK has to be the very first frame the session sends.
  auto ack = f.peer->Next();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->h.type, FrameType::WindowUpdate);
  EXPECT_EQ(ack->h.flags, flag::ACK);
  EXPECT_EQ(ReadAll(*s, 5), "hello");

  ASSERT_TRUE(s->Write(Context(), Bytes("world")).ok());
  auto d = f.peer->Next();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->h.type, FrameType::Data);
  EXPECT_EQ(d->data, "world");

  // The peer's FIN: data before it is still read, then EOF.
  f.peer->SendData(1, "tail", flag::FIN);
  EXPECT_EQ(ReadAll(*s, 4), "tail");
  uint8_t b[8];
  auto r = s->Read(Context(), b);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().same(ErrEOF));
  // Writing after the peer's FIN is still allowed (half close).
  ASSERT_TRUE(s->Write(Context(), Bytes("x")).ok());
  ASSERT_TRUE(f.peer->NextOf(FrameType::Data));
  // The peer's side is finished but ours is not, so the stream still counts. Our Close is the
  // second half and removes it.
  EXPECT_EQ(f.session->NumStreams(), 1u);
  ASSERT_TRUE(s->Close().ok());
  auto fin = f.peer->NextOf(FrameType::WindowUpdate, flag::FIN);
  ASSERT_TRUE(fin);
  EXPECT_EQ(f.session->NumStreams(), 0u);
  auto w = s->Write(Context(), Bytes("late"));
  EXPECT_TRUE(w.same(ErrStreamClosed));
}

TEST(YamuxSession, StreamThatEndedBeforeAcceptIsStillAcknowledgedAndRead) {
  Fixture f;
  f.peer->SendData(1, "short", flag::SYN | flag::FIN);
  auto st = f.session->Accept(Context());
  ASSERT_TRUE(st.ok());
  auto ack = f.peer->NextOf(FrameType::WindowUpdate);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->h.flags, flag::ACK);
  EXPECT_EQ(ReadAll(**st, 5), "short");
  uint8_t b[4];
  EXPECT_TRUE((*st)->Read(Context(), b).error().same(ErrEOF));
  ASSERT_TRUE((*st)->Close().ok());
  auto fin = f.peer->NextOf(FrameType::WindowUpdate, flag::FIN);
  ASSERT_TRUE(fin);
  // The ACK went out when the stream was accepted and must not be repeated on the FIN.
  EXPECT_EQ(fin->h.flags & flag::ACK, 0);
  EXPECT_EQ(f.session->NumStreams(), 0u);

  // One reset before it was accepted gets no answer at all.
  f.peer->Send(FrameType::WindowUpdate, flag::SYN, 3, 0);
  f.peer->Send(FrameType::WindowUpdate, flag::RST, 3, 0);
  // Frames are handled in order, so the answer to this ping shows that the reset was handled.
  // Accepting earlier could find the stream still open and acknowledge it.
  f.peer->Send(FrameType::Ping, flag::SYN, 0, 1);
  ASSERT_TRUE(f.peer->NextOf(FrameType::Ping, flag::ACK));  // reset seen
  auto reset = f.session->Accept(Context());
  ASSERT_TRUE(reset.ok());
  EXPECT_TRUE((*reset)->Read(Context(), b).error().same(ErrStreamReset));
  // Had Accept or Read sent anything for stream 3, it would arrive ahead of this ping's answer.
  f.peer->Send(FrameType::Ping, flag::SYN, 0, 2);
  auto next = f.peer->Next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->h.type, FrameType::Ping);
}

TEST(YamuxSession, ReceiveWindowIsReturnedAsDataIsConsumed) {
  Fixture f;
  auto s = f.Open(1);
  std::string chunk(64 * 1024, 'a');
  for (int i = 0; i < 4; ++i) f.peer->SendData(1, chunk);  // exactly one window
  // Reading half of it gives the credit back.
  EXPECT_EQ(ReadAll(*s, 128 * 1024).size(), 128 * 1024u);
  auto up = f.peer->NextOf(FrameType::WindowUpdate);
  ASSERT_TRUE(up);
  // ReadAll takes at most 64 KiB per Read, so the first read must not have sent an update of its
  // own: the credit comes as one frame of 128 KiB once half the window is consumed.
  EXPECT_EQ(up->h.length, 128u * 1024);
  EXPECT_EQ(ReadAll(*s, 128 * 1024).size(), 128 * 1024u);
}

TEST(YamuxSession, DataBeyondTheWindowIsAProtocolError) {
  Fixture f;
  auto s = f.Open(1);
  std::string chunk(64 * 1024, 'a');
  for (int i = 0; i < 4; ++i) f.peer->SendData(1, chunk);
  // Nothing has been read, so the 262144 bytes of credit are used up and a single byte more breaks
  // the limit.
  f.peer->SendData(1, "x");
  auto ga = f.peer->NextOf(FrameType::GoAway);
  ASSERT_TRUE(ga);
  EXPECT_EQ(ga->h.length, goaway::ProtocolError);
  EXPECT_TRUE(f.peer->SeesEOF());
  auto a = f.session->Accept(Context());
  ASSERT_FALSE(a.ok());
  // The error counts as ErrSessionShutdown while its text carries the particular reason, so both
  // are checked.
  EXPECT_TRUE(Is(a.error(), ErrSessionShutdown));
  EXPECT_NE(a.error().text().find("receive window exceeded"), std::string::npos)
      << a.error().text();
}

TEST(YamuxSession, WriterWaitsForTheSendWindow) {
  Fixture f;
  auto s = f.Open(1);
  const size_t total = 256 * 1024 + 1000;
  std::string big(total, 'b');
  Error werr;
  std::jthread writer([&] { werr = s->Write(Context(), Bytes(big)); });
  size_t got = 0;
  // Write cuts frames at 64 KiB, so the window of 256 KiB arrives as four of them, and the last
  // 1000 bytes stay behind.
  while (got < 256 * 1024) {
    auto d = f.peer->NextOf(FrameType::Data);
    ASSERT_TRUE(d);
    got += d->data.size();
  }
  EXPECT_EQ(got, 256u * 1024);
  // Nothing more until credit comes back.
  EXPECT_FALSE(f.peer->Next(200ms));
  f.peer->Send(FrameType::WindowUpdate, 0, 1, 4096);
  // The credit of 4096 is more than what is left, so this frame's size is set by the data and not
  // by the window.
  auto rest = f.peer->NextOf(FrameType::Data);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->data.size(), 1000u);
  // werr is written on the writer's thread and may be read only after the join.
  writer.join();
  EXPECT_TRUE(werr.ok()) << werr.text();
}

TEST(YamuxSession, ConcurrentWritesStayContiguous) {
  Fixture f;
  auto s = f.Open(1);
  // Together they need 400 KiB against a window of 256 KiB, so at least one writer has to stop
  // midway for credit, which is where the other could cut in.
  const size_t each = 200 * 1024;  // two of them do not fit one window
  std::string a(each, 'a'), b(each, 'b');
  std::jthread wa([&] { EXPECT_TRUE(s->Write(Context(), Bytes(a)).ok()); });
  std::jthread wb([&] { EXPECT_TRUE(s->Write(Context(), Bytes(b)).ok()); });
  std::string got;
  while (got.size() < 2 * each) {
    auto d = f.peer->NextOf(FrameType::Data);
    ASSERT_TRUE(d);
    got += d->data;
    // Credit trickles back in small steps, so the writers must wait often.
    f.peer->Send(FrameType::WindowUpdate, 0, 1, uint32_t(d->data.size()));
  }
  ASSERT_EQ(got.size(), 2 * each);
  // One whole write goes before the other, so only two results are possible. Comparing inside
  // EXPECT_TRUE keeps 400 KiB of text out of a failure message.
  EXPECT_TRUE(got == a + b || got == b + a);
}

TEST(YamuxSession, BacklogOverflowResetsTheExtraStream) {
  Config cfg = Fixture::Quiet();
  cfg.AcceptBacklog = 2;
  Fixture f(cfg);
  for (uint32_t id : {1u, 3u, 5u}) f.peer->Send(FrameType::WindowUpdate, flag::SYN, id, 0);
  // The reset is awaited before the first Accept, because an early Accept would free a place in
  // the backlog and stream 5 might then fit.
  auto rst = f.peer->NextOf(FrameType::WindowUpdate, flag::RST);
  ASSERT_TRUE(rst);
  EXPECT_EQ(rst->h.stream_id, 5u);
  for (uint32_t id : {1u, 3u}) {
    auto s = f.session->Accept(Context());
    ASSERT_TRUE(s.ok());
    EXPECT_EQ((*s)->ID(), id);
  }
  // The session lives on and takes new streams.
  f.peer->Send(FrameType::WindowUpdate, flag::SYN, 7, 0);
  auto s = f.session->Accept(Context());
  ASSERT_TRUE(s.ok());
  EXPECT_EQ((*s)->ID(), 7u);
}

TEST(YamuxSession, PingsAreAnsweredAndSent) {
  Fixture f;
  f.peer->Send(FrameType::Ping, flag::SYN, 0, 0xabcdef);
  auto ack = f.peer->NextOf(FrameType::Ping, flag::ACK);
  ASSERT_TRUE(ack);
  // A ping carries its value in the length field, and the answer must echo it unchanged.
  EXPECT_EQ(ack->h.length, 0xabcdefu);

  // Starts as an error, so that a Ping that stored nothing cannot pass as a success.
  Result<std::chrono::nanoseconds> rtt = ErrTimeout;
  std::jthread pinger([&] { rtt = f.session->Ping(Context()); });
  auto ping = f.peer->NextOf(FrameType::Ping, flag::SYN);
  ASSERT_TRUE(ping);
  f.peer->Send(FrameType::Ping, flag::ACK, 0, ping->h.length);
  pinger.join();
  EXPECT_TRUE(rtt.ok()) << rtt.error().text();
}

TEST(YamuxSession, UnansweredKeepAliveEndsTheSession) {
  Config cfg;
  cfg.KeepAliveInterval = 50ms;
  cfg.ConnectionWriteTimeout = 150ms;
  Fixture f(cfg);
  // Two answered keep-alives keep it up.
  for (int i = 0; i < 2; ++i) {
    auto ping = f.peer->NextOf(FrameType::Ping, flag::SYN);
    ASSERT_TRUE(ping);
    f.peer->Send(FrameType::Ping, flag::ACK, 0, ping->h.length);
  }
  EXPECT_FALSE(f.session->IsClosed());
  // This third ping is left unanswered. SeesEOF then waits up to 5 s, far longer than the 150 ms
  // set above.
  ASSERT_TRUE(f.peer->NextOf(FrameType::Ping, flag::SYN));
  EXPECT_TRUE(f.peer->SeesEOF());
  EXPECT_TRUE(f.session->Err().same(ErrKeepAliveTimeout));
}

TEST(YamuxSession, MalformedFramesEndTheSessionWithAProtocolGoAway) {
  // reason is a piece of the text that Err must contain once the session has ended.
  struct Case {
    const char* name;
    std::function<void(Peer&)> send;
    const char* reason;
  } cases[] = {
      {"version",
       [](Peer& p) {
         // The header reads version 1, type 0, flags 0, stream 1, length 0. It is spelled out in
         // bytes because the Header that Send fills takes no version.
         p.SendRaw(std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
       },
       "invalid protocol version"},
      {"type",
       [](Peer& p) {
         // The version is right this time, but yamux defines only the types 0 to 3.
         p.SendRaw(std::vector<uint8_t>{0, 9, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
       },
       "invalid message type"},
      {"duplicate",
       [](Peer& p) {
         p.Send(FrameType::WindowUpdate, flag::SYN, 1, 0);
         p.Send(FrameType::WindowUpdate, flag::SYN, 1, 0);
       },
       "duplicate stream ID"},
      {"double FIN",
       [](Peer& p) {
         p.Send(FrameType::WindowUpdate, flag::SYN, 1, 0);
         // The first FIN is legal and closes the peer's side; the second has nothing left to
         // close.
         p.Send(FrameType::WindowUpdate, flag::FIN, 1, 0);
         p.Send(FrameType::WindowUpdate, flag::FIN, 1, 0);
       },
       "unexpected FIN"},
      {"stream zero", [](Peer& p) { p.Send(FrameType::WindowUpdate, flag::SYN, 0, 0); },
       "stream ID 0"},
  };
  for (const auto& c : cases) {
    // Each case ends its session, so each needs a new pair.
    Fixture f;
    c.send(*f.peer);
    auto ga = f.peer->NextOf(FrameType::GoAway);
    ASSERT_TRUE(ga) << c.name;
    EXPECT_EQ(ga->h.length, goaway::ProtocolError) << c.name;
    EXPECT_TRUE(f.peer->SeesEOF()) << c.name;
    // The session fails on its own thread, so Err is read only after the EOF has been seen.
    EXPECT_NE(f.session->Err().text().find(c.reason), std::string::npos)
        << c.name << ": " << f.session->Err().text();
  }
}

TEST(YamuxSession, PeerGoAwayWithErrorEndsTheSession) {
  Fixture f;
  // A normal GoAway only means the peer takes no new streams.
  f.peer->Send(FrameType::GoAway, 0, 0, goaway::Normal);
  // The answer proves that the GoAway before it was handled, so IsClosed is not asked too early.
  f.peer->Send(FrameType::Ping, flag::SYN, 0, 5);
  ASSERT_TRUE(f.peer->NextOf(FrameType::Ping, flag::ACK));
  EXPECT_FALSE(f.session->IsClosed());
  f.peer->Send(FrameType::GoAway, 0, 0, goaway::InternalError);
  EXPECT_TRUE(f.peer->SeesEOF());
  EXPECT_NE(f.session->Err().text().find("internal error"), std::string::npos);
}

TEST(YamuxSession, GoAwayRefusesLaterStreamsButKeepsOpenOnes) {
  Fixture f;
  auto s = f.Open(1);
  ASSERT_TRUE(f.session->GoAway().ok());
  auto ga = f.peer->NextOf(FrameType::GoAway);
  ASSERT_TRUE(ga);
  EXPECT_EQ(ga->h.length, goaway::Normal);
  // A stream opened after our GoAway is refused with a reset of its own, while stream 1 goes on.
  f.peer->Send(FrameType::WindowUpdate, flag::SYN, 3, 0);
  auto rst = f.peer->NextOf(FrameType::WindowUpdate, flag::RST);
  ASSERT_TRUE(rst);
  EXPECT_EQ(rst->h.stream_id, 3u);
  f.peer->SendData(1, "still");
  EXPECT_EQ(ReadAll(*s, 5), "still");
}

TEST(YamuxSession, ResetByThePeerFailsReadsAndWrites) {
  Fixture f;
  auto s = f.Open(1);
  // Starts as a success, so that the check below fails unless Read stored an error.
  Result<size_t> r = size_t(0);
  std::jthread reader([&] {
    uint8_t b[4];
    r = s->Read(Context(), b);
  });
  // The reset may come before or after Read begins to wait; both ways end in ErrStreamReset.
  f.peer->Send(FrameType::WindowUpdate, flag::RST, 1, 0);
  reader.join();
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().same(ErrStreamReset));
  EXPECT_TRUE(s->Write(Context(), Bytes("x")).same(ErrStreamReset));
  EXPECT_EQ(f.session->NumStreams(), 0u);
}

TEST(YamuxSession, OurResetIsSentAndLateDataIsDropped) {
  Fixture f;
  auto s = f.Open(1);
  ASSERT_TRUE(s->Reset().ok());
  auto rst = f.peer->NextOf(FrameType::WindowUpdate, flag::RST);
  ASSERT_TRUE(rst);
  // A peer can send this before our reset reaches it, so data for a stream that is gone must not
  // count as a protocol error.
  f.peer->SendData(1, "late data");
  f.peer->Send(FrameType::Ping, flag::SYN, 0, 7);
  ASSERT_TRUE(f.peer->NextOf(FrameType::Ping, flag::ACK));
  EXPECT_FALSE(f.session->IsClosed());
}

TEST(YamuxSession, CloseWithoutThePeersFinTimesOutWithReset) {
  Config cfg = Fixture::Quiet();
  cfg.StreamCloseTimeout = 100ms;
  Fixture f(cfg);
  auto s = f.Open(1);
  ASSERT_TRUE(s->Close().ok());
  ASSERT_TRUE(f.peer->NextOf(FrameType::WindowUpdate, flag::FIN));
  // The FIN goes out at once. The reset follows when 100 ms have passed without the peer's FIN.
  auto rst = f.peer->NextOf(FrameType::WindowUpdate, flag::RST, 3s);
  ASSERT_TRUE(rst);
  EXPECT_EQ(rst->h.stream_id, 1u);
  EXPECT_EQ(f.session->NumStreams(), 0u);
}

TEST(YamuxSession, ContextEndsBlockedAcceptReadAndWrite) {
  Fixture f;
  auto s = f.Open(1);
  auto [ctx, cancel] = context::WithTimeout(Context(), 50ms);
  auto a = f.session->Accept(ctx);
  ASSERT_FALSE(a.ok());
  EXPECT_TRUE(a.error().same(context::DeadlineExceeded));
  uint8_t b[4];
  // ctx already ran out during Accept, so this checks that Read returns at once on a finished
  // context.
  auto r = s->Read(ctx, b);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().same(context::DeadlineExceeded));
  // A write that has no window left waits for credit until the context ends.
  std::jthread drain([&](std::stop_token st) {
    while (!st.stop_requested()) f.peer->Next(50ms);
  });
  // Takes all the credit: the drain thread empties the socket but never sends a window update.
  std::string win(256 * 1024, 'w');
  ASSERT_TRUE(s->Write(Context(), Bytes(win)).ok());
  auto [ctx2, cancel2] = context::WithTimeout(Context(), 50ms);
  EXPECT_TRUE(s->Write(ctx2, Bytes("more")).same(context::DeadlineExceeded));
  EXPECT_FALSE(f.session->IsClosed());
}

TEST(YamuxSession, PeerThatNeverReadsEndsTheSessionAfterTheWriteTimeout) {
  Config cfg = Fixture::Quiet();
  cfg.ConnectionWriteTimeout = 200ms;
  Fixture f(cfg);
  auto s = f.Open(1);
  // Unlimited credit, but the peer reads nothing: the socket fills up.
  f.peer->Send(FrameType::WindowUpdate, 0, 1, 0x7fffffff);
  std::string chunk(1 << 20, 'z');
  Error err;
  // At most 64 MiB in steps of 1 MiB, meant to be far more than the socket buffers hold, so that a
  // Write gets stuck on the connection and not on the window.
  for (int i = 0; i < 64 && err.ok(); ++i) err = s->Write(Context(), Bytes(chunk));
  ASSERT_FALSE(err.ok());
  // Timing decides which error comes first: the timeout of the frame itself or the end of the
  // session.
  EXPECT_TRUE(Is(err, ErrSessionShutdown) || err.same(ErrConnectionWriteTimeout)) << err.text();
  // Accept returns once the session is dead; the peer opens no stream.
  EXPECT_FALSE(f.session->Accept(Context()).ok());
  EXPECT_TRUE(f.session->IsClosed());
}

TEST(YamuxSession, PeerHangingUpEndsEverything) {
  Fixture f;
  auto s = f.Open(1);
  f.peer.reset();
  auto a = f.session->Accept(Context());
  ASSERT_FALSE(a.ok());
  EXPECT_TRUE(Is(a.error(), ErrSessionShutdown));
  uint8_t b[4];
  // No data and no FIN came in, so Read gets as far as the session's own error.
  auto r = s->Read(Context(), b);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(Is(r.error(), ErrSessionShutdown)) << r.error().text();
}

TEST(YamuxSession, CloseIsIdempotentAndStreamsOutliveTheSession) {
  std::shared_ptr<Stream> s;
  {
    Fixture f;
    s = f.Open(1);
    ASSERT_TRUE(f.session->Close().ok());
    ASSERT_TRUE(f.session->Close().ok());
    EXPECT_TRUE(f.peer->SeesEOF());
  }
  // The Fixture is gone here. Read and Write still lock the core's mutex, so the state held by the
  // handle has to keep the core usable.
  uint8_t b[4];
  EXPECT_TRUE(Is(s->Read(Context(), b).error(), ErrSessionShutdown));
  EXPECT_TRUE(Is(s->Write(Context(), Bytes("x")), ErrSessionShutdown));
  // There is no connection to send a RST on, and Reset reports success all the same.
  EXPECT_TRUE(s->Reset().ok());
}

TEST(YamuxSession, RefusesBadSettings) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ::close(sv[1]);
  Config cfg;
  // A yamux stream starts with 256 KiB of credit, so a peer could overrun a window of 1000 bytes
  // before hearing of it.
  cfg.MaxStreamWindowSize = 1000;
  EXPECT_FALSE(Session::Server(std::make_unique<FdStream>(sv[0]), cfg).ok());
}

}  // namespace
}  // namespace jovix::platform::yamux
