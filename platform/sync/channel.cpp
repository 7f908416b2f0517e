/*
 * Defines the error values that channel operations return and callers match with errors::Is.
 */
#include "platform/sync/channel.h"

namespace jovix::platform::sync {

const Error ErrClosed = errors::New("channel closed");
const Error ErrFull = errors::New("channel full");
const Error ErrTimedOut = errors::New("receive timed out");

}  // namespace jovix::platform::sync
