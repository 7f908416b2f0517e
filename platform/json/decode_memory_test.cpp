// How much memory a streamed decode takes, seen through a counting operator
// new for this test program: a long list must cost about what its records
// hold, never a tree of the body or a copy of its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/json/decoder.h"
#include "platform/json/record.h"

namespace {

std::atomic<size_t> live_bytes{0};
std::atomic<size_t> peak_bytes{0};

// Each block carries its size in front, so delete knows what it gives back.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) return nullptr;
  *static_cast<size_t*>(p) = n;
  size_t now = live_bytes.fetch_add(n) + n;
  size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + kHeader;
}

void Release(void* p) {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  live_bytes.fetch_sub(*reinterpret_cast<size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }

namespace jovix::platform::json {
namespace {

struct Item {
  int64_t id = 0;
  bool on = false;
  std::string name;
  static constexpr auto Describe() {
    return Fields(Field("ID", "id", &Item::id), Field("On", "on", &Item::on),
                  Field("Name", "name", &Item::name));
  }
};

TEST(JSONDecodeMemoryTest, ALongListCostsWhatItsRecordsHold) {
  // Items whose text is many times their size: unknown keys, nesting, blanks.
  constexpr int kItems = 20000;
  std::string body = "[";
  for (int i = 0; i < kItems; ++i) {
    if (i) body += ",\n  ";
    body += R"({"id":)" + std::to_string(i) + R"(,"on":true,"name":"n)" + std::to_string(i) +
            R"(","pad":")" + std::string(200, 'x') +
            R"(","more":{"a":[1,2,3],"b":null,"c":{"d":"e"}}})";
  }
  body += "]";
  size_t pos = 0;
  auto read = [&](char* buf, size_t cap) -> Result<size_t> {
    size_t n = std::min(cap, body.size() - pos);
    std::copy_n(body.data() + pos, n, buf);
    pos += n;
    return n;
  };

  std::vector<Item> items;
  size_t before = live_bytes.load();
  peak_bytes.store(before);
  {
    Decoder d(read);
    ASSERT_TRUE(d.Decode(items).ok());
  }
  size_t held = live_bytes.load() - before;
  size_t peak = peak_bytes.load() - before;
  ASSERT_EQ(items.size(), static_cast<size_t>(kItems));
  EXPECT_EQ(items.back().name, "n19999");
  // The list's own room (names fit in place), grown by doubling; beyond that
  // only the read buffer. A tree or a copy of the 5.9 MB body would be far more.
  const size_t list = kItems * sizeof(Item);
  EXPECT_GE(held, list);
  EXPECT_LE(held, 2 * list);
  EXPECT_LE(peak, 3 * list + 128 * 1024) << "body " << body.size() << ", held " << held;
}

}  // namespace
}  // namespace jovix::platform::json
