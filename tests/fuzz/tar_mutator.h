// Tar headers carry a checksum that the reader verifies, so nearly every
// mutated header would be refused before any entry is read. The archive
// targets mutate as usual and then write each header's checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace jovix::fuzz {

// Walks the headers of an uncompressed tar (each followed by its data,
// rounded up to 512 bytes) and writes each one's checksum.
inline void FixTarChecksums(uint8_t* data, size_t size) {
  for (size_t at = 0; at + 512 <= size;) {
    uint8_t* h = data + at;
    unsigned sum = 0;
    for (size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : h[i];
    if (sum == 8 * ' ') return;  // the zero blocks that end the archive
    std::snprintf(reinterpret_cast<char*>(h + 148), 8, "%06o", sum & 0777777);
    h[155] = ' ';
    uint64_t len = 0;
    for (size_t i = 124; i < 136 && h[i] >= '0' && h[i] <= '7'; ++i) len = len * 8 + (h[i] - '0');
    if (len > size) return;
    at += 512 + (len + 511) / 512 * 512;
  }
}

}  // namespace jovix::fuzz
