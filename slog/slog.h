// The structured logger: levels, fields, sinks and the Logger itself.
#pragma once

#include "slog/error_detail.h"
#include "slog/field.h"
#include "slog/level.h"
#include "slog/logger.h"
#include "slog/sink.h"
