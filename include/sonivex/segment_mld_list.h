// One channel's MLD per loudness segment, in segment order: a 32-bit float
// for each evaluated segment, nothing for a skipped one. Kept in 4 bytes and
// one bit per segment: an hour of one channel is 1.8 million segments.
#ifndef SONIVEX_SEGMENT_MLD_LIST_H_
#define SONIVEX_SEGMENT_MLD_LIST_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <vector>

namespace sonivex {

class SegmentMldList {
 public:
  /// Reads the entries in order; each is the segment's MLD or nothing.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::optional<float>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::optional<float>;

    const_iterator() = default;
    const_iterator(const SegmentMldList* list, size_t index) : list_(list), index_(index) {}
    std::optional<float> operator*() const { return (*list_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    const SegmentMldList* list_ = nullptr;
    size_t index_ = 0;
  };

  SegmentMldList() = default;
  SegmentMldList(std::initializer_list<std::optional<float>> entries) {
    reserve(entries.size());
    for (const std::optional<float>& entry : entries) push_back(entry);
  }
  SegmentMldList(const std::vector<std::optional<float>>& entries) {  // NOLINT: implicit
    reserve(entries.size());
    for (const std::optional<float>& entry : entries) push_back(entry);
  }

  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }

  /// Entry k (k < size()).
  std::optional<float> operator[](size_t k) const {
    if (((present_[k / 64] >> (k % 64)) & 1u) == 0) return std::nullopt;
    return values_[k];
  }

  void push_back(std::optional<float> entry) {
    const size_t k = values_.size();
    if (k % 64 == 0) present_.push_back(0);
    values_.push_back(entry.value_or(0.0f));
    if (entry) present_[k / 64] |= uint64_t{1} << (k % 64);
  }

  void reserve(size_t entries) {
    values_.reserve(entries);
    present_.reserve((entries + 63) / 64);
  }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  /// Entry by entry as optional floats compare: a NaN equals nothing.
  friend bool operator==(const SegmentMldList& a, const SegmentMldList& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
      if (a[k] != b[k]) return false;
    }
    return true;
  }

 private:
  std::vector<float> values_;     // 0 for a skipped segment
  std::vector<uint64_t> present_;  // bit k % 64 of word k / 64: entry k has a value
};

}  // namespace sonivex

#endif  // SONIVEX_SEGMENT_MLD_LIST_H_
