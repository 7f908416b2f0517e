// The fixed error values of the API client, compared by identity (also
// through wrap chains) with errors::Is.
#pragma once

#include "platform/errors/errors.h"

namespace jovix::legacy {

extern const Error ErrNotFound;        // "resource not found"
extern const Error ErrPermissions;     // "insufficient permissions"
extern const Error ErrAuthentication;  // "invalid authentication"

}  // namespace jovix::legacy
