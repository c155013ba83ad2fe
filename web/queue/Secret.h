#pragma once
// Texts that must not outlive their use, such as an administrator's
// password: their bytes are wiped (sodium_memzero) whenever the memory that
// held them is given back, whether the text is destroyed, moved from,
// replaced or grows, so that no copy stays in freed memory.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace cupsqueue {

// Overwrites the bytes so that the compiler cannot leave the writing out.
void wipeBytes(void* bytes, std::size_t size);

// An allocator that wipes every block it gives back.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* block, std::size_t count) noexcept {
    wipeBytes(block, count * sizeof(T));
    std::allocator<T>().deallocate(block, count);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

using WipedString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// A text of this kind. Copies are texts of their own, wiped in turn; what a
// text kept in its own object (a short one) is wiped with it too.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view text) : text_(text) {}
  Secret(const Secret&) = default;
  Secret& operator=(const Secret& other);
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  ~Secret() { wipe(); }

  void append(std::string_view more) { text_.append(more); }
  std::string_view view() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  char* data() { return text_.data(); }
  bool empty() const { return text_.empty(); }
  // Wipes the text and leaves it empty.
  void wipe();

 private:
  WipedString text_;
};

}  // namespace cupsqueue
