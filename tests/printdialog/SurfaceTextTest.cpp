/*
 * Checks surfaceText, which draws a window's control tree as plain indented text under a "== title
 * ==" header. Each control becomes one line with its kind, name and value, with its non-default
 * states in parentheses. Matrix cells and pop-up items follow on deeper lines, and children of a
 * box are indented under it.
 */
#include <gtest/gtest.h>

#include "printdialog/SurfaceText.h"
#include "controls/Controls.h"

namespace printdialog {
namespace {

// Builds a default-constructed T, names it and hands ownership to parent. The returned reference
// is the one parent.add gives back, so later calls act on the control now in the tree.
template <class T>
T& add(ui::View& parent, std::string name) {
  auto control = std::make_unique<T>();
  control->setName(std::move(name));
  return parent.add(std::move(control));
}

// Every kind and every state a control can show, as a panel never has them
// all at once: transparent, mixed, no items, nothing selected, nested boxes.
TEST(SurfaceText, DrawsEveryKindWithItsStateInLayoutOrder) {
  // Controls are added in the order they are expected to appear, since the text follows layout
  // order.
  ui::Window window;
  auto& label = add<ui::TextField>(window, "");
  label.setStringValue("Mode:");
  auto& matrix = add<ui::Matrix>(window, "mode");
  matrix.setCells(3, 1);
  matrix.cellAtIndex(0).setTitle("Auto");
  matrix.cellAtIndex(1).setTitle("Gray");
  matrix.cellAtIndex(1).setEnabled(false);
  matrix.cellAtIndex(2).setTitle("Spare");
  matrix.cellAtIndex(2).setTransparent(true);
  matrix.selectCellAtIndex(0);
  auto& push = add<ui::Button>(window, "more");
  push.setTitle("More...");
  push.setTransparent(true);
  push.setEnabled(false);
  auto box = std::make_unique<ui::Box>();
  box->setName("inputBox");
  box->setTitle("Input");
  box->setHidden(true);
  // add<T> can only default-construct, so the check box, which needs its type in the constructor,
  // is built by hand. Mixed state must be allowed before it is set.
  auto check = std::make_unique<ui::Button>(ui::Button::Type::checkBox);
  check->setName("mixed");
  check->setTitle("Mixed");
  check->setAllowsMixedState(true);
  check->setState(ui::kStateMixed);
  box->add(std::move(check));
  auto& empty = add<ui::PopUpButton>(*box, "empty");
  empty.setEnabled(false);
  // The box goes into the window only after its children are added, so the line order is box, then
  // the check box and the empty pop-up indented beneath it.
  window.add(std::move(box));
  auto& popUp = add<ui::PopUpButton>(window, "profile");
  popUp.addItemWithTitle("sRGB");
  popUp.addItemWithTitle("Adobe RGB");
  // An index of -1 clears the selection, which the text shows as "(none)" while still listing both
  // items.
  popUp.selectItemAtIndex(-1);
  auto& slider = add<ui::Slider>(window, "precision");
  slider.setRange(0, 2);
  slider.setNumberOfTickMarks(3);
  slider.setDoubleValue(1.5);

  // A hidden box still lists its children, and each child shows only its own states. A '*' marks
  // the selected cell, and "[-]" is the mixed check box. The slider line gives its value, its
  // range and the tick count as stops: 1.5, 0 to 2, 3 stops.
  EXPECT_EQ(surfaceText(window, "Details (window)"),
            "== Details (window) ==\n"
            "  label \"Mode:\"\n"
            "  matrix mode: Auto\n"
            "    0* Auto\n"
            "    1  Gray (disabled)\n"
            "    2  Spare (transparent)\n"
            "  button more [More...] (disabled, transparent)\n"
            "  box inputBox \"Input\" (hidden)\n"
            "    checkbox mixed [-] Mixed\n"
            "    popup empty: (no items) (disabled)\n"
            "  popup profile: (none)\n"
            "    0  sRGB\n"
            "    1  Adobe RGB\n"
            "  slider precision: 1.5 (0 to 2, 3 stops)\n");
}

}  // namespace
}  // namespace printdialog
