#pragma once
// A static text (label). It is a control, so it can be disabled.
//
// The platform places every object by its frame; a face that arranges the
// controls itself (a page, a terminal) is told by the layout what a label is
// to the objects beside it: the caption of one control, a word of a slider's
// scale, an arrow between two boxes, or a picture that says nothing there.
#include <optional>
#include <string>

#include "View.h"

namespace ui {

// An arrow from one box to another (their names).
struct Joins {
  std::string from, to;
  bool operator==(const Joins&) const = default;
};

class TextField : public Control {
 public:
  TextField() : Control(Kind::label) {}
  const std::string& stringValue() const { return text_; }
  void setStringValue(std::string text) { text_ = std::move(text); }

  // The name of the control this label is the caption of, or empty.
  const std::string& labelFor() const { return labelFor_; }
  void setLabelFor(std::string name) { labelFor_ = std::move(name); }
  // The name of the slider whose scale this label is a word of, or empty.
  const std::string& scaleOf() const { return scaleOf_; }
  void setScaleOf(std::string name) { scaleOf_ = std::move(name); }
  const std::optional<Joins>& joins() const { return joins_; }
  void setJoins(Joins joins) { joins_ = std::move(joins); }
  // A picture of the platform's drawing that points at nothing a face shows.
  bool isDecorative() const { return decorative_; }
  void setDecorative(bool decorative) { decorative_ = decorative; }

 private:
  std::string text_;
  std::string labelFor_;
  std::string scaleOf_;
  std::optional<Joins> joins_;
  bool decorative_ = false;
};

}  // namespace ui
