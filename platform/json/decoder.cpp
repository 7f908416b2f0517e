/*
 * Builds the stream's next value as a tree, or returns the error.
 */
#include "platform/json/decoder.h"

namespace jovix::platform::json {

Result<Value> Decoder::NextValue() {
  reader_.BeginValue();
  Value v;
  if (Error err = ReadTree(reader_, v); !err.ok()) return err;
  return v;
}

}  // namespace jovix::platform::json
