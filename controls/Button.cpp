#include "Button.h"

namespace ui {

void Button::setState(int state) {
  if (allowsMixed_ && state < 0) {
    state_ = kStateMixed;
  } else {
    state_ = state == 0 ? kStateOff : kStateOn;
  }
}

void Button::setNextState() {
  // Two states toggle; three states cycle on -> off -> mixed -> on.
  if (state_ == kStateOn) {
    state_ = kStateOff;
  } else if (state_ == kStateOff && allowsMixed_) {
    state_ = kStateMixed;
  } else {
    state_ = kStateOn;
  }
}

}  // namespace ui
