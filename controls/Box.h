#pragma once
// A titled group box; hiding it hides what it contains.
#include <string>

#include "View.h"

namespace ui {

class Box : public View {
 public:
  Box() : View(Kind::box) {}
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

 private:
  std::string title_;
};

}  // namespace ui
