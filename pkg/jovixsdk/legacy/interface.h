// Client: the legacy API client's interface, the one that commands receive
// from the facade. DefaultClient is its only implementation.
#pragma once

// The whole operation table lives in client_interface.h.
#include "pkg/jovixsdk/legacy/client_interface.h"
