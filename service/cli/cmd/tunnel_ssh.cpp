// The one-shot SSH answer of a tunnel to a stopped workspace: the waiting
// OpenSSH client is let in, gets the message on its first channel, and the
// connection ends.
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "service/cli/cmd/tunnel.h"

namespace jovix::cmd {

namespace errors = platform::errors;

namespace {

struct KeyFree {
  void operator()(ssh_key k) const { ssh_key_free(k); }
};
struct BindFree {
  void operator()(ssh_bind b) const { ssh_bind_free(b); }
};
struct SessionFree {
  void operator()(ssh_session s) const {
    ssh_disconnect(s);
    ssh_free(s);
  }
};
struct MessageFree {
  void operator()(ssh_message m) const { ssh_message_free(m); }
};

Error sshError(void* handle, const char* step) {
  const char* text = ssh_get_error(handle);
  return errors::Wrap(errors::New(text && *text ? text : "ssh failure"), step);
}

}  // namespace

Error discardSSHConnection(stdioConn& conn, const std::string& privateKey,
                           const std::string& message) {
  ssh_key raw = nullptr;
  if (ssh_pki_import_privkey_base64(privateKey.c_str(), nullptr, nullptr, nullptr, &raw) !=
          SSH_OK ||
      !raw) {
    return errors::Wrap(errors::New("no key found"), "parse private key");
  }
  std::unique_ptr<ssh_key_struct, KeyFree> key(raw);
  std::unique_ptr<ssh_bind_struct, BindFree> bind(ssh_bind_new());
  if (!bind) return errors::Wrap(errors::New("out of memory"), "signer from private key");
  if (ssh_bind_options_set(bind.get(), SSH_BIND_OPTIONS_IMPORT_KEY, key.get()) != SSH_OK) {
    return sshError(bind.get(), "signer from private key");
  }
  key.release();  // the bind owns it now

  // libssh wants one socket; the connection's two directions are pumped
  // through a socket pair.
  int sp[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sp) != 0) {
    return errors::Wrap(errors::New("socketpair failed"), "create server conn");
  }
  int ours = sp[1];
  std::jthread in([&] {
    std::vector<char> buf(xio::kCopyBufferSize);
    for (;;) {
      auto n = conn.Read(buf);
      if (!n.ok() || *n == 0) break;
      if (::send(ours, buf.data(), *n, MSG_NOSIGNAL) < 0) break;
    }
    ::shutdown(ours, SHUT_WR);
  });
  std::jthread out([&] {
    std::vector<char> buf(xio::kCopyBufferSize);
    for (;;) {
      ssize_t n = ::recv(ours, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      if (!conn.Write(std::string_view(buf.data(), static_cast<size_t>(n))).ok()) break;
    }
  });

  Error result = [&]() -> Error {
    std::unique_ptr<ssh_session_struct, SessionFree> session(ssh_new());
    if (!session) return errors::Wrap(errors::New("out of memory"), "create server conn");
    if (ssh_bind_accept_fd(bind.get(), session.get(), sp[0]) != SSH_OK) {
      ::close(sp[0]);
      return sshError(bind.get(), "create server conn");
    }
    // sp[0] belongs to the session from here on.
    ssh_set_auth_methods(session.get(), SSH_AUTH_METHOD_NONE);
    if (ssh_handle_key_exchange(session.get()) != SSH_OK)
      return sshError(session.get(), "create server conn");

    ssh_channel channel = nullptr;
    while (!channel) {
      std::unique_ptr<ssh_message_struct, MessageFree> msg(ssh_message_get(session.get()));
      if (!msg) return errors::Wrap(sshError(session.get(), "connection ended"), "accept channel");
      switch (ssh_message_type(msg.get())) {
        case SSH_REQUEST_AUTH:
          // No authentication: every client is let in.
          ssh_message_auth_reply_success(msg.get(), 0);
          break;
        case SSH_REQUEST_CHANNEL_OPEN:
          channel = ssh_message_channel_request_open_reply_accept(msg.get());
          if (!channel) return sshError(session.get(), "accept channel");
          break;
        default: ssh_message_reply_default(msg.get());
      }
    }
    if (ssh_channel_write(channel, message.data(), static_cast<uint32_t>(message.size())) ==
        SSH_ERROR) {
      ssh_channel_free(channel);
      return sshError(session.get(), "write channel");
    }
    ssh_channel_send_eof(channel);
    int closed = ssh_channel_close(channel);
    ssh_channel_free(channel);
    if (closed != SSH_OK) return sshError(session.get(), "close channel");
    return {};
  }();
  // The session is gone and its socket closed: what it wrote last drains to
  // the client, then the input pump is stopped.
  out.join();
  conn.StopReading();
  ::shutdown(ours, SHUT_RDWR);
  in.join();
  ::close(ours);
  return result;
}

}  // namespace jovix::cmd
