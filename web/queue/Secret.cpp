#include "Secret.h"

#include <sodium.h>

namespace cupsqueue {

void wipeBytes(void* bytes, std::size_t size) {
  if (bytes != nullptr) sodium_memzero(bytes, size);
}

Secret& Secret::operator=(const Secret& other) {
  if (this != &other) {
    wipe();
    text_ = other.text_;
  }
  return *this;
}

// A short text is copied out of the other's own object, not taken: what
// is left there is wiped.
Secret::Secret(Secret&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    wipe();
    text_ = std::move(other.text_);
    other.wipe();
  }
  return *this;
}

// The whole buffer, the bytes after the text's end included: a text that
// was longer before may have left some there.
void Secret::wipe() {
  wipeBytes(text_.data(), text_.capacity());
  text_.clear();
}

}  // namespace cupsqueue
