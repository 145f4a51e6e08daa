// Little-endian encoding of the checkpoint's fields, whatever the machine's
// byte order and structure padding: a checkpoint written on one platform reads
// back on another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel::discon {

// Fields go one after another into a single buffer with no tags or padding, so a reader must ask
// for the same types in the same order.
class ByteWriter {
 public:
  void u32(uint32_t v) { unsigned_le(v, 4); }
  void u64(uint64_t v) { unsigned_le(v, 8); }
  void f32(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    u32(b);
  }
  void f64(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    u64(b);
  }
  void raw(const void *data, std::size_t count) {
    const auto *p = static_cast<const unsigned char *>(data);
    bytes_.insert(bytes_.end(), p, p + count);
  }
  // Four bytes of length, then the characters without a closing null, so the string may itself
  // hold null bytes.
  void text(const std::string &s) {
    u32(static_cast<uint32_t>(s.size()));
    raw(s.data(), s.size());
  }
  // Fixed fields of the controller's records.
  void field(double v) { f64(v); }
  void field(uint32_t v) { u32(v); }
  // The element count is not written: the reader takes it from its own array type.
  template <typename T, std::size_t N>
  void field(const T (&a)[N]) {
    for (const T &v : a) {
      field(v);
    }
  }

  const std::vector<unsigned char> &bytes() const { return bytes_; }

 private:
  // Lowest byte first: 0x0102 with count 4 is stored as 02 01 00 00.
  void unsigned_le(uint64_t v, int count) {
    for (int i = 0; i < count; ++i) {
      bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
  }
  std::vector<unsigned char> bytes_;
};

// Reads fields in order; once a read runs past the end, ok() stays false and
// every further read gives zero.
class ByteReader {
 public:
  // The bytes are not copied, so they must outlive the reader.
  ByteReader(const unsigned char *data, std::size_t count) : data_(data), left_(count) {}

  uint32_t u32() { return static_cast<uint32_t>(unsigned_le(4)); }
  uint64_t u64() { return unsigned_le(8); }
  float f32() {
    const uint32_t b = u32();
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  }
  double f64() {
    const uint64_t b = u64();
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  }
  std::string text() {
    const uint32_t count = u32();
    if (!take(count)) {
      return "";
    }
    // take() has already moved data_ past the characters, so they start count bytes back.
    return std::string(reinterpret_cast<const char *>(data_ - count), count);
  }
  void field(double &v) { v = f64(); }
  void field(uint32_t &v) { v = u32(); }
  template <typename T, std::size_t N>
  void field(T (&a)[N]) {
    for (T &v : a) {
      field(v);
    }
  }

  bool ok() const { return ok_; }
  std::size_t left() const { return left_; }

 private:
  // Every read passes through here. A count above what is left moves nothing but clears ok_ for
  // good, so a later, shorter read cannot succeed at the wrong place.
  bool take(std::size_t count) {
    if (!ok_ || count > left_) {
      ok_ = false;
      return false;
    }
    data_ += count;
    left_ -= count;
    return true;
  }
  uint64_t unsigned_le(int count) {
    if (!take(static_cast<std::size_t>(count))) {
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
      // The index runs from -count to -1, because take() has already advanced data_.
      v |= static_cast<uint64_t>(data_[i - count]) << (8 * i);
    }
    return v;
  }
  const unsigned char *data_;
  std::size_t left_;
  bool ok_ = true;
};

}  // namespace ostrel::discon
