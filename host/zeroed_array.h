// A fixed-size array that starts zero-filled, taken from calloc: a large
// block comes from the system already zero, so the pages nobody writes stay
// unbacked. A std::vector of the same size writes every page as it is made,
// which costs a fault a page at start-up for buffers that may never be used.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace host {

template <class T>
class ZeroedArray {
  static_assert(std::is_trivially_copyable_v<T>, "zero bytes must be a valid T");

 public:
  ZeroedArray() = default;
  // Throws std::bad_alloc when the memory is not there.
  explicit ZeroedArray(size_t count) : count_(count) {
    if (count == 0) return;
    data_.reset(static_cast<T*>(std::calloc(count, sizeof(T))));
    if (!data_) throw std::bad_alloc();
  }

  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  T* begin() { return data(); }
  T* end() { return data() + count_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + count_; }
  std::vector<T> Vector() const { return std::vector<T>(begin(), end()); }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T[], Free> data_;
  size_t count_ = 0;
};

template <class T>
bool operator==(const ZeroedArray<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
template <class T>
bool operator==(const ZeroedArray<T>& a, const ZeroedArray<T>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace host
