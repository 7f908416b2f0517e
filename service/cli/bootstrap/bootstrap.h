// Fetching the workspace binaries archive from the deployment and unpacking
// it into a folder, with optional progress reports while it streams in.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "lib/xio/xio.h"
#include "pkg/jovixsdk/legacy/client_interface.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::bootstrap {

struct PullOptions {
  // Called on a thread of its own while the archive streams in; its context
  // ends when the pull does. total is -1 when the size was not announced.
  std::function<void(const Context& ctx, const xio::CountReader& r,
                     xio::CountReader::Clock::time_point start, int64_t total)>
      ReportProgress;
};

// Downloads the archive and unpacks it into dir (created with its parents).
Error PullTavpack(const Context& ctx, legacy::Client& client, const std::string& dir,
                  PullOptions opts);

struct ExtractLimits {
  int64_t max_entry = int64_t{2} << 30;  // bytes of one file
  int64_t max_total = int64_t{8} << 30;  // bytes of all files
};

// Unpacks a gzip-compressed tar read from r into the existing folder dir;
// anything else (a plain tar, an empty input) is refused.
// Entries with absolute names or ".." are refused, as are links that would
// point outside dir, and nothing is written through a symbolic link; files
// over their limit are refused. Devices, pipes and sockets are skipped.
Error ExtractTarGz(xio::Reader& r, const std::string& dir, ExtractLimits limits = {});

}  // namespace jovix::bootstrap
