// Little-endian loads and stores, and a bounded cursor that reads or writes a
// record field by field. A record's layout is written once, as a function of
// a cursor, and serves both directions:
//
//   template <class Cursor> void Layout(Cursor& c, Record& r) {
//     host::Field(c, r.width);     // 32 bits for an int32_t
//     host::Field(c, r.words);     // a fixed array, element by element
//     c.Bytes(r.name, 32);         // raw bytes
//     host::Field(c, r.items, ItemLayout);  // nested records, each by its layout
//   }
//
// A field that does not fit sets the overrun flag; from then on every field
// leaves its value and the buffer untouched, so a caller checks once at the
// end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace host {

inline uint16_t LoadLe16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
inline uint32_t LoadLe32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline uint64_t LoadLe64(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint64_t(LoadLe32(b)) | uint64_t(LoadLe32(b + 4)) << 32;
}
inline void StoreLe16(void* p, uint16_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
}
inline void StoreLe32(void* p, uint32_t v) {
  auto* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
  b[3] = uint8_t(v >> 24);
}
inline void StoreLe64(void* p, uint64_t v) {
  auto* b = static_cast<uint8_t*>(p);
  StoreLe32(b, uint32_t(v));
  StoreLe32(b + 4, uint32_t(v >> 32));
}
// Big-endian, for the foreign formats that store it (PNG, JPEG headers).
inline uint16_t LoadBe16(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}
inline uint32_t LoadBe32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// A bounded window over bytes, read from or written to.
class ByteCursor {
 public:
  // Reads size bytes at data.
  static ByteCursor Reader(const void* data, size_t size) {
    return ByteCursor(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)), size, nullptr, true);
  }
  static ByteCursor Reader(const std::string& bytes) { return Reader(bytes.data(), bytes.size()); }
  // Writes into a fixed buffer of size bytes.
  static ByteCursor Writer(void* data, size_t size) {
    return ByteCursor(static_cast<uint8_t*>(data), size, nullptr, false);
  }
  // Writes at the end of a string, which grows as needed.
  static ByteCursor Appender(std::string* out) { return ByteCursor(nullptr, 0, out, false); }

  bool reading() const { return reading_; }
  bool writing() const { return !reading_; }
  // A field did not fit; no field has moved the cursor since.
  bool overrun() const { return overrun_; }
  bool ok() const { return !overrun_; }
  size_t position() const { return pos_; }
  // Bytes left to read (a growing writer has no end).
  size_t remaining() const { return out_ ? SIZE_MAX : size_ - pos_; }

  // Reads n bytes into p, or writes n bytes from p.
  bool Bytes(void* p, size_t n) {
    uint8_t* at = Take(n);
    if (!at) return false;
    if (reading_) {
      if (n) std::memcpy(p, at, n);
    } else if (n) {
      std::memcpy(at, p, n);
    }
    return true;
  }
  // Passes over n bytes: a reader skips them, a writer stores zeros.
  bool Skip(size_t n) {
    uint8_t* at = Take(n);
    if (!at) return false;
    if (!reading_ && n) std::memset(at, 0, n);
    return true;
  }
  // The next n bytes in place (reading or writing), or null after an overrun.
  uint8_t* Take(size_t n) {
    if (overrun_) return nullptr;
    if (out_) {
      size_t at = out_->size();
      out_->resize(at + n);
      pos_ += n;
      return reinterpret_cast<uint8_t*>(out_->data()) + at;
    }
    if (n > size_ - pos_) {
      overrun_ = true;
      return nullptr;
    }
    uint8_t* at = data_ + pos_;
    pos_ += n;
    return at;
  }

 private:
  ByteCursor(uint8_t* data, size_t size, std::string* out, bool reading)
      : data_(data), size_(size), out_(out), reading_(reading) {}

  uint8_t* data_;
  size_t size_;
  std::string* out_;
  bool reading_;
  bool overrun_ = false;
  size_t pos_ = 0;
};

namespace bytes_detail {
template <typename T, bool = std::is_enum_v<T>>
struct Integer {
  using type = T;
};
template <typename T>
struct Integer<T, true> {
  using type = std::underlying_type_t<T>;
};
}  // namespace bytes_detail

// An integer or enum field of its own width, little-endian.
template <typename T>
  requires((std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>)
bool Field(ByteCursor& c, T& value) {
  using U = std::make_unsigned_t<typename bytes_detail::Integer<T>::type>;
  uint8_t* at = c.Take(sizeof(U));
  if (!at) return false;
  if (c.reading()) {
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i) v = U(v | U(at[i]) << (8 * i));
    value = static_cast<T>(v);
  } else {
    U v = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(U); ++i) at[i] = uint8_t(v >> (8 * i));
  }
  return true;
}

// A fixed array, element by element (char and byte arrays as they are).
template <typename T, size_t N>
bool Field(ByteCursor& c, T (&array)[N]) {
  if constexpr (sizeof(T) == 1) {
    return c.Bytes(array, N);
  } else {
    for (T& e : array)
      if (!Field(c, e)) return false;
    return true;
  }
}

// A nested record through its own layout, and a fixed array of them.
template <typename Record, typename Layout>
  requires std::is_invocable_v<Layout, ByteCursor&, Record&>
bool Field(ByteCursor& c, Record& r, Layout layout) {
  layout(c, r);
  return c.ok();
}
template <typename Record, size_t N, typename Layout>
  requires std::is_invocable_v<Layout, ByteCursor&, Record&>
bool Field(ByteCursor& c, Record (&records)[N], Layout layout) {
  for (Record& r : records) layout(c, r);
  return c.ok();
}

// Runs a layout of the form Layout(cursor, record) over bytes: true when
// every field was read inside them.
template <typename Record, typename Layout>
bool ReadRecord(const void* data, size_t size, Record& r, Layout layout) {
  ByteCursor c = ByteCursor::Reader(data, size);
  layout(c, r);
  return c.ok();
}
// The bytes of a record through the same layout.
template <typename Record, typename Layout>
std::string RecordBytes(Record r, Layout layout) {
  std::string out;
  ByteCursor c = ByteCursor::Appender(&out);
  layout(c, r);
  return out;
}

}  // namespace host
