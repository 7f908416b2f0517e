#include "platform/webrtc/factory.h"

#include <nss.h>
#include <srtp2/srtp.h>

#include <mutex>

#include "pc/srtp_session.h"
#include "platform/webrtc/internal/factory_impl.h"

namespace jovix::platform::webrtc {

namespace {

void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The process may own standard output (stdio tunnels): keep the library quiet.
    rtc::LogMessage::LogToDebug(rtc::LS_NONE);
    rtc::LogMessage::SetLogToStderr(false);
    rtc::InitializeSSL();
    // libsrtp runs on NSS, which otherwise starts and stops NSS (loading its
    // modules anew) for every cipher it makes: about 80 ms on the network
    // thread between the DTLS handshake and the first SCTP packet.
    (void)NSS_NoDB_Init(nullptr);
    // The library would start libsrtp, self-tests and all, right after each
    // handshake whenever no other connection holds it; we start it once.
    cricket::ProhibitLibsrtpInitialization();
  });
}

void StartSrtpOnce() {
  static std::once_flag once;
  std::call_once(once, [] { (void)srtp_init(); });
}

}  // namespace

Error Factory::Impl::Start() {
  network = rtc::Thread::CreateWithSocketServer();
  worker = rtc::Thread::Create();
  signaling = rtc::Thread::Create();
  network->SetName("webrtc-network", nullptr);
  worker->SetName("webrtc-worker", nullptr);
  signaling->SetName("webrtc-signal", nullptr);
  if (!network->Start() || !worker->Start() || !signaling->Start()) {
    return errors::New("start webrtc threads");
  }
  network->BlockingCall([this] {
    network_manager = std::make_unique<rtc::BasicNetworkManager>(network->socketserver());
  });
  // Off the network thread: it gathers meanwhile. PeerConnection waits for
  // it there before a remote description can lead to a DTLS handshake,
  // whose keys go into an SRTP session even for data channels.
  worker->PostTask(StartSrtpOnce);
  ::webrtc::PeerConnectionFactoryDependencies deps;
  deps.network_thread = network.get();
  deps.worker_thread = worker.get();
  deps.signaling_thread = signaling.get();
  deps.task_queue_factory = ::webrtc::CreateDefaultTaskQueueFactory();
  window = std::make_shared<internal::ReceiveWindow>(network.get(), internal::kReceiveWindowBytes);
  deps.sctp_factory = std::make_unique<internal::FlowSctpFactory>(network.get(), window);
  pcf = ::webrtc::CreateModularPeerConnectionFactory(std::move(deps));
  if (!pcf) return errors::New("create webrtc peer connection factory");
  return {};
}

Factory::Impl::~Impl() {
  // Release the factory before the threads it points to, then the network manager while its thread
  // can still run the call.
  pcf = nullptr;
  if (network) network->BlockingCall([this] { network_manager.reset(); });
  if (signaling) signaling->Stop();
  if (worker) worker->Stop();
  if (network) network->Stop();
  signaling.reset();
  worker.reset();
  network.reset();
}

void Factory::Prepare() {
  InitOnce();
  StartSrtpOnce();
}

Result<std::shared_ptr<Factory>> Factory::Create() {
  InitOnce();
  auto impl = std::make_shared<Impl>();
  if (Error err = impl->Start(); !err.ok()) return err;
  return std::shared_ptr<Factory>(new Factory(std::move(impl)));
}

Factory::~Factory() = default;

}  // namespace jovix::platform::webrtc
