#pragma once
// A static text (label). It is a control, so it can be disabled.
#include <string>

#include "View.h"

namespace ui {

class TextField : public Control {
 public:
  TextField() : Control(Kind::label) {}
  const std::string& stringValue() const { return text_; }
  void setStringValue(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

}  // namespace ui
