#pragma once
// Push button or check box. A check box's state is on (1) or off (0), or
// mixed (-1) when mixed state is allowed. A transparent button is not drawn
// but still takes clicks; only disabling stops them.
#include <string>

#include "View.h"

namespace ui {

inline constexpr int kStateOff = 0;
inline constexpr int kStateOn = 1;
inline constexpr int kStateMixed = -1;

class Button : public Control {
 public:
  enum class Type { push, checkBox };
  // What a push button does in its window, as the layout states it, so that
  // a host finds OK, Cancel and Default whatever their titles' language.
  enum class Role { none, ok, cancel, defaults };
  explicit Button(Type type = Type::push)
      : Control(type == Type::push ? Kind::button : Kind::checkBox), type_(type) {}

  Type buttonType() const { return type_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }

  int state() const { return state_; }
  // Two-state: 0 is off, any other value on. With mixed state allowed, a
  // negative value is mixed.
  void setState(int state);
  // Toggles on/off, or cycles on -> off -> mixed -> on with mixed state allowed;
  // what a click on a check box does before sending the action.
  void setNextState() { state_ = nextState(); }
  int nextState() const;
  bool allowsMixedState() const { return allowsMixed_; }
  void setAllowsMixedState(bool allows) { allowsMixed_ = allows; }

  bool isTransparent() const { return transparent_; }
  void setTransparent(bool transparent) { transparent_ = transparent; }

  Role role() const { return role_; }
  void setRole(Role role) { role_ = role; }

 private:
  Type type_;
  std::string title_;
  int state_ = kStateOff;
  bool allowsMixed_ = false;
  bool transparent_ = false;
  Role role_ = Role::none;
};

}  // namespace ui
