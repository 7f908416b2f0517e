// The libwebrtc headers this module uses. Included only by this module's
// .cpp files, which are compiled with the library's own check settings.
#pragma once

#ifdef NDEBUG
#error "webrtc translation units must be compiled without NDEBUG (the library keeps its checks on)"
#endif
#ifndef DCHECK_ALWAYS_ON
#error "webrtc translation units must define DCHECK_ALWAYS_ON"
#endif

#include "api/create_peerconnection_factory.h"
#include "api/data_channel_interface.h"
#include "api/dtls_transport_interface.h"
#include "api/ice_transport_interface.h"
#include "api/jsep.h"
#include "api/packet_socket_factory.h"
#include "api/peer_connection_interface.h"
#include "api/sctp_transport_interface.h"
#include "api/stats/rtc_stats_collector_callback.h"
#include "api/stats/rtcstats_objects.h"
#include "api/task_queue/default_task_queue_factory.h"
#include "api/task_queue/pending_task_safety_flag.h"
#include "p2p/base/basic_packet_socket_factory.h"
#include "p2p/base/ice_transport_internal.h"
#include "p2p/client/basic_port_allocator.h"
#include "rtc_base/async_packet_socket.h"
#include "rtc_base/logging.h"
#include "rtc_base/network.h"
#include "rtc_base/ssl_adapter.h"
#include "rtc_base/thread.h"
