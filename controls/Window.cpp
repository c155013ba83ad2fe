/*
 * Showing a window also makes it key; ordering out clears both.
 */
#include "Window.h"

namespace ui {

void Window::makeKeyAndOrderFront() {
  visible_ = true;
  key_ = true;
}

void Window::orderOut() {
  visible_ = false;
  key_ = false;
}

}  // namespace ui
