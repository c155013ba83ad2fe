#include "Button.h"

namespace ui {

void Button::setState(int state) {
  if (allowsMixed_ && state < 0) {
    state_ = kStateMixed;
  } else {
    state_ = state == 0 ? kStateOff : kStateOn;
  }
}

int Button::nextState() const {
  // Two states toggle; three states cycle on -> off -> mixed -> on.
  if (state_ == kStateOn) return kStateOff;
  if (state_ == kStateOff && allowsMixed_) return kStateMixed;
  return kStateOn;
}

}  // namespace ui
