// CLI messages for the user: the message and error types, the printing
// functions, the colour switch and the logged task group.
#pragma once

#include "service/cli/clog/color.h"
#include "service/cli/clog/errgroup.h"
#include "service/cli/clog/log.h"
#include "service/cli/clog/message.h"
