/*
 * Defines the shared end-of-stream error that readers return and compare against.
 */
#include "platform/yamux/byte_stream.h"

namespace jovix::platform::yamux {

const Error ErrEOF = errors::New("EOF");

}  // namespace jovix::platform::yamux
