#pragma once
// A text that several threads read and write: replaced and read whole, as a
// copy, under its own lock.
#include <mutex>
#include <string>
#include <string_view>

#include "common/text.h"

class SharedText {
 public:
  explicit SharedText(std::size_t capacity) : cap_(capacity) {}
  std::string get() const {
    std::lock_guard lock(m_);
    return v_;
  }
  void set(std::string_view v) {
    std::lock_guard lock(m_);
    v_ = text::cut(v, cap_);
  }
  std::size_t capacity() const { return cap_; }

 private:
  mutable std::mutex m_;
  std::string v_;
  std::size_t cap_;
};
