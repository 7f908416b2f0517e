/*
 * Builds Value trees by pulling from a Reader, and checks or tokenizes text without building one.
 * ReadTree recurses through arrays and objects, and its errors pass straight up to the caller. The
 * entry points differ in the Reader mode and in whether Finish runs afterwards to refuse trailing
 * bytes.
 */
#include "platform/json/parse.h"

namespace jovix::platform::json {

Error ReadTree(Reader& r, Value& out, size_t origin) {
  Kind kind;
  if (Error err = r.Peek(kind); !err.ok()) return err;
  // Read after Peek, which has moved past leading blanks: for "  12" the span is 2 to 4.
  size_t begin = r.Offset() - origin;
  switch (kind) {
    case Kind::kNull:
      if (Error err = r.ReadNull(); !err.ok()) return err;
      out = Value();
      break;
    case Kind::kBool: {
      bool b;
      if (Error err = r.ReadBool(b); !err.ok()) return err;
      out = Value(b);
      break;
    }
    case Kind::kNumber: {
      std::string_view text;
      if (Error err = r.ReadNumber(text); !err.ok()) return err;
      // Copied because the next call on the reader may invalidate the view.
      out = Value::Number(std::string(text));
      break;
    }
    case Kind::kString: {
      std::string_view text;
      if (Error err = r.ReadString(text); !err.ok()) return err;
      out = Value(text);
      break;
    }
    case Kind::kArray: {
      out = Value::Array();
      (void)r.BeginArray();
      for (;;) {
        bool more;
        if (Error err = r.NextItem(more); !err.ok()) return err;
        if (!more) break;
        Value item;
        if (Error err = ReadTree(r, item, origin); !err.ok()) return err;
        out.items().push_back(std::move(item));
      }
      break;
    }
    case Kind::kObject: {
      out = Value::Object();
      (void)r.BeginObject();
      for (;;) {
        bool more;
        std::string_view key;
        if (Error err = r.NextMember(more, key); !err.ok()) return err;
        if (!more) break;
        // The key is copied before the recursion, which reads on and may overwrite its bytes.
        Value::Member m{std::string(key), Value()};
        if (Error err = ReadTree(r, m.value, origin); !err.ok()) return err;
        out.members().push_back(std::move(m));
      }
      break;
    }
  }
  out.set_span(begin, r.Offset() - origin);
  return {};
}

Result<Value> Parse(std::string_view text) {
  Reader r(text, Reader::Mode::kWhole);
  Value v;
  if (Error err = ReadTree(r, v); !err.ok()) return err;
  if (Error err = r.Finish(); !err.ok()) return err;
  return v;
}

Result<FirstValue> ParseFirst(std::string_view text) {
  Reader r(text, Reader::Mode::kFirst);
  Value v;
  if (Error err = ReadTree(r, v); !err.ok()) return err;
  // With no Finish call, "1 x" gives the value 1 and consumed 1.
  return FirstValue{std::move(v), r.Offset()};
}

bool Valid(std::string_view text) {
  Reader r(text, Reader::Mode::kWhole);
  return r.Skip().ok() && r.Finish().ok();
}

Error Scan(std::string_view text, const TokenSink& emit) {
  Reader r(text, Reader::Mode::kWhole);
  // Set before Skip, since the reader emits tokens as it takes them.
  r.set_sink(&emit);
  if (Error err = r.Skip(); !err.ok()) return err;
  return r.Finish();
}

}  // namespace jovix::platform::json
