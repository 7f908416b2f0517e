// Arbitrary bytes as a downloaded release archive, from which the update
// takes the program file. The first byte picks the way in: the archive as it
// came (type by sniffing), or the rest gzip-compressed here first so that
// the tar reader sees the bytes themselves. A file taken out is within the
// size limit and reads the same by the type-specific reader.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/cli/cmd/update.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/tar_mutator.h"

namespace {

using jovix::fuzz::Fail;

std::string gzip(std::string_view in) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    Fail("deflateInit2", "");
  std::string out(deflateBound(&z, in.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) Fail("deflate", "");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (size > 1 && data[0] % 2 == 1) jovix::fuzz::FixTarChecksums(data + 1, size - 1);
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string name = "jovix";
  if (data[0] % 2 == 0) {
    std::string type = jovix::cmd::sniffContentType(rest);
    auto got = jovix::cmd::extractFromArchive(name, rest);
    if (!got.ok()) return 0;
    if (got->size() > 100'000'000) Fail("file over the limit", type);
    auto direct = type == "application/zip" ? jovix::cmd::extractFromZip(name, rest)
                                            : jovix::cmd::extractFromTgz(name, rest);
    if (!direct.ok() || *direct != *got) Fail("readers disagree", type);
  } else {
    std::string tgz = gzip(rest);
    if (jovix::cmd::sniffContentType(tgz) != "application/x-gzip") Fail("gzip not sniffed", "");
    auto got = jovix::cmd::extractFromTgz(name, tgz);
    if (got.ok() && got->size() > 100'000'000) Fail("file over the limit", "");
  }
  return 0;
}
