// The structured logger: levels, fields, sinks and the Logger itself.
//
//   auto log = slog::Make(sloghuman::Sink(sloghuman::Stderr())).Named("agent");
//   log.Info(ctx, "connected", slog::Field("addr", addr), slog::Masked("token", token));
//   log.Error(ctx, "dial failed", slog::Error(err));       // then syncs
//   log.log(ctx, slog::LevelWarn, "direct", slog::Map{slog::Field("n", 1)});
//   Context c = slog::With(ctx, slog::Field("conn", id)); // fields for every entry
#pragma once

#include "slog/error_detail.h"
#include "slog/field.h"
#include "slog/level.h"
#include "slog/logger.h"
#include "slog/sink.h"
