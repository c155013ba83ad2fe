#pragma once
// A window; its subviews are its content. Being on screen (visible) is
// separate from the hidden flag of views.
#include <string>

#include "View.h"

namespace ui {

class Window : public View {
 public:
  Window() : View(Kind::window) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  bool isVisible() const { return visible_; }
  bool isKeyWindow() const { return key_; }
  void makeKeyAndOrderFront();
  // Takes the window off the screen without destroying it; a modal run does
  // not do this on return, the caller does. (The platform's sender argument
  // is never read, so these take none.)
  void orderOut();

 private:
  std::string title_;
  bool visible_ = false;
  bool key_ = false;
};

}  // namespace ui
