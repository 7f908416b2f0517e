/*
 * Gives the client's sentinel errors their one definition, so that errors::Is compares against a
 * single identity across the program.
 */
#include "pkg/jovixsdk/legacy/errors.h"

namespace jovix::legacy {

const Error ErrNotFound = platform::errors::New("resource not found");
const Error ErrPermissions = platform::errors::New("insufficient permissions");
const Error ErrAuthentication = platform::errors::New("invalid authentication");

}  // namespace jovix::legacy
