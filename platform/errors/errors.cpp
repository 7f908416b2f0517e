/*
 * Builds and reads chains of immutable error nodes held by shared pointers. New, Wrap, WithCause
 * and FromPayload each make one node, and wrapping shares the cause rather than rebuilding it.
 * Readers follow cause() from the outermost step until they reach an empty Error. A node with a
 * payload takes its text and its next step from that payload.
 */
#include "platform/errors/errors.h"

namespace jovix::platform::errors {

struct Error::Node {
  std::string message;
  Error cause;
  bool own_text = false;  // message is the whole text (WithCause)
  std::shared_ptr<const Payload> payload;
  std::source_location where;
};

Error Payload::cause() const { return {}; }

namespace {
// message() and where() return references, so an empty Error needs objects that outlive the call.
const std::string kEmpty;
const std::source_location kNowhere{};
}  // namespace

// Wrap(New("b"), "a") gives "a: b". Payload and own_text nodes stop the joining, as their text may
// already include the cause.
std::string Error::text() const {
  if (!node_) return {};
  if (node_->payload) return node_->payload->text();
  if (node_->own_text || node_->cause.ok()) return node_->message;
  return node_->message + ": " + node_->cause.text();
}

const std::string& Error::message() const { return node_ ? node_->message : kEmpty; }

Error Error::cause() const {
  if (!node_) return {};
  if (node_->payload) return node_->payload->cause();
  return node_->cause;
}

const std::source_location& Error::where() const { return node_ ? node_->where : kNowhere; }

const Payload* Error::payload() const { return node_ ? node_->payload.get() : nullptr; }

std::vector<Frame> Error::frames() const {
  std::vector<Frame> out;
  for (Error e = *this; !e.ok(); e = e.cause()) {
    const auto& w = e.where();
    std::string loc;
    if (w.file_name() && *w.file_name())
      loc = std::string(w.file_name()) + ":" + std::to_string(w.line());
    // A payload's text may quote its cause, which then also appears in the next frame.
    std::string msg = e.payload() ? e.payload()->text() : e.message();
    out.push_back({std::move(msg), w.function_name() ? w.function_name() : "", std::move(loc)});
  }
  return out;
}

Error New(std::string text, std::source_location where) {
  auto n = std::make_shared<Error::Node>();
  n->message = std::move(text);
  n->where = where;
  return Error(std::move(n));
}

Error Wrap(const Error& cause, std::string context, std::source_location where) {
  // Lets a caller wrap a result without testing it first: success stays success. WithCause has no
  // such check and returns a set error even for an empty cause.
  if (cause.ok()) return {};
  auto n = std::make_shared<Error::Node>();
  n->message = std::move(context);
  n->cause = cause;
  n->where = where;
  return Error(std::move(n));
}

Error WithCause(std::string text, const Error& cause, std::source_location where) {
  auto n = std::make_shared<Error::Node>();
  n->message = std::move(text);
  n->cause = cause;
  n->own_text = true;
  n->where = where;
  return Error(std::move(n));
}

Error FromPayload(std::shared_ptr<const Payload> payload, std::source_location where) {
  auto n = std::make_shared<Error::Node>();
  // Stored as well because message() returns a reference, while text() asks the payload again.
  n->message = payload ? payload->text() : std::string();
  n->payload = std::move(payload);
  n->where = where;
  return Error(std::move(n));
}

bool Is(const Error& err, const Error& target) {
  // An empty target stands for success and matches only an empty err.
  if (target.ok()) return err.ok();
  for (Error e = err; !e.ok(); e = e.cause()) {
    if (e.same(target)) return true;
  }
  return false;
}

}  // namespace jovix::platform::errors
