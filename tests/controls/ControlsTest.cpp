// Behaviour of the controls that the panel depends on, as the platform has it.
#include <gtest/gtest.h>

#include "controls/Controls.h"

namespace {

// Sets the represented object on the last item after each add. This only lines up when every title
// is new, because a repeated title removes the older item.
std::unique_ptr<ui::PopUpButton> filled(std::initializer_list<std::pair<const char*, const char*>> items) {
  auto popUp = std::make_unique<ui::PopUpButton>();
  for (const auto& [title, object] : items) {
    popUp->addItemWithTitle(title);
    popUp->itemAtIndex(popUp->numberOfItems() - 1).setRepresentedObject(object);
  }
  return popUp;
}

// An empty menu selects -1. The first added item becomes selected, and emptying the menu goes back
// to -1.
TEST(PopUpButton, FillingLeavesItemZeroSelected) {
  ui::PopUpButton popUp;
  EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
  popUp.addItemWithTitle("A");
  popUp.addItemWithTitle("B");
  EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
  popUp.selectItemAtIndex(1);
  popUp.removeAllItems();
  EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
  popUp.addItemWithTitle("C");
  EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
  EXPECT_EQ(popUp.titleOfSelectedItem(), "C");
}

// The older "Same" is removed and a new one appended, without the old represented object; the
// selection stays on "Other", now at index 0.
TEST(PopUpButton, AddingATitleThatExistsRemovesTheOlderItem) {
  auto popUp = filled({{"Same", "first"}, {"Other", "second"}});
  popUp->selectItemAtIndex(1);
  popUp->addItemWithTitle("Same");
  EXPECT_EQ(popUp->itemTitles(), (std::vector<std::string>{"Other", "Same"}));
  EXPECT_EQ(popUp->itemAtIndex(0).representedObject, "second");
  EXPECT_FALSE(popUp->itemAtIndex(1).representedObject);  // a new item, not the old one
  EXPECT_EQ(popUp->indexOfSelectedItem(), 0);             // the selection followed "Other"
  // The panel's fill pattern: set the represented object at index i after
  // adding choice i. With a duplicate title the menu is shorter than the
  // choice list, so the last index is out of range and the platform raises.
  ui::PopUpButton dup;
  // Trace: i = 0 adds "Same" and sets item 0; i = 1 adds "Same" again, which removes the older
  // one, so the menu still holds one item and itemAtIndex(1) throws.
  const char* choices[][2] = {{"Same", "a"}, {"Same", "b"}, {"Last", "c"}};
  EXPECT_THROW(
      {
        for (int i = 0; i < 3; ++i) {
          dup.addItemWithTitle(choices[i][0]);
          dup.itemAtIndex(i).setRepresentedObject(choices[i][1]);
        }
      },
      ui::ContractViolation);
}

// When the removed duplicate was the selected item, the selection falls to item 0, which is now
// "B".
TEST(PopUpButton, RemovingTheSelectedDuplicateSelectsItemZero) {
  auto popUp = filled({{"A", "a"}, {"B", "b"}});
  popUp->selectItemAtIndex(0);
  popUp->addItemWithTitle("A");
  EXPECT_EQ(popUp->itemTitles(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
}

// -1 is the one out-of-range index selectItemAtIndex accepts: it clears the selection, and the
// title comes back empty. Selecting by a represented object that no item has also clears the
// selection.
TEST(PopUpButton, SelectingMinusOneClearsTheSelection) {
  auto popUp = filled({{"A", "a"}, {"B", "b"}});
  popUp->selectItemAtIndex(-1);
  EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
  EXPECT_EQ(popUp->selectedItem(), nullptr);
  EXPECT_FALSE(popUp->titleOfSelectedItem());
  popUp->selectItemWithRepresentedObject("b");
  EXPECT_EQ(popUp->indexOfSelectedItem(), 1);
  popUp->selectItemWithRepresentedObject("absent");
  EXPECT_EQ(popUp->selectedItem(), nullptr);
}

// Matching is by string value and case-sensitive, and the first match wins (index 1, not 2);
// titles are never searched.
TEST(PopUpButton, FindsRepresentedObjectsByValueFirstMatchFirst) {
  auto popUp = filled({{"A", "x"}, {"B", "y"}, {"C", "y"}});
  std::string key = std::string("y");  // a different string object with the same text
  EXPECT_EQ(popUp->indexOfItemWithRepresentedObject(key), 1);
  EXPECT_EQ(popUp->indexOfItemWithRepresentedObject("Y"), -1);
  EXPECT_EQ(popUp->indexOfItemWithRepresentedObject("A"), -1);  // titles are not objects
}

TEST(PopUpButton, ReadsOutOfRangeAreLoud) {
  auto popUp = filled({{"A", "a"}});
  EXPECT_THROW(popUp->itemAtIndex(1), ui::ContractViolation);
  EXPECT_THROW(popUp->itemAtIndex(-1), ui::ContractViolation);
  EXPECT_THROW(popUp->selectItemAtIndex(1), ui::ContractViolation);
  EXPECT_THROW(popUp->selectItemAtIndex(-2), ui::ContractViolation);
  EXPECT_THROW(popUp->removeItemAtIndex(3), ui::ContractViolation);
  popUp->selectItemAtIndex(-1);
  // With nothing selected the index is -1, which itemAtIndex rejects, so the selected index has to
  // be checked before it is used.
  EXPECT_THROW(popUp->itemAtIndex(popUp->indexOfSelectedItem()), ui::ContractViolation);
}

// Cell i gets tags[i]; one setCells argument is the tag count and the other is 1.
std::unique_ptr<ui::Matrix> radioMatrix(std::vector<int> tags) {
  auto matrix = std::make_unique<ui::Matrix>();
  matrix->setCells(static_cast<int>(tags.size()), 1);
  for (std::size_t i = 0; i < tags.size(); ++i) matrix->cellAtIndex(static_cast<int>(i)).setTag(tags[i]);
  return matrix;
}

// Tags {0, 1, 2, 1}: tag 1 selects index 3, the last cell with it. A miss on tag 7 returns false
// and keeps index 2.
TEST(Matrix, SelectingByTagPicksTheLastCellWithItAndKeepsTheSelectionOnAMiss) {
  auto matrix = radioMatrix({0, 1, 2, 1});
  EXPECT_EQ(matrix->selectedCell(), nullptr);
  EXPECT_EQ(matrix->selectedTag(), -1);
  EXPECT_TRUE(matrix->selectCellWithTag(1));
  EXPECT_EQ(matrix->selectedIndex(), 3);
  EXPECT_EQ(matrix->cellWithTag(1), &matrix->cellAtIndex(3));
  EXPECT_TRUE(matrix->selectCellWithTag(2));
  EXPECT_FALSE(matrix->selectCellWithTag(7));
  EXPECT_EQ(matrix->selectedIndex(), 2);
  EXPECT_EQ(matrix->selectedTag(), 2);
  EXPECT_EQ(matrix->cellWithTag(7), nullptr);
}

// Selecting cell 2 turns cell 0 off, so states read {0, 0, 1}.
TEST(Matrix, RadioCellsHoldOneSelection) {
  auto matrix = radioMatrix({0, 1, 2});
  matrix->selectCellAtIndex(0);
  matrix->selectCellAtIndex(2);
  std::vector<int> states;
  for (auto* cell : matrix->cells()) states.push_back(cell->state());
  EXPECT_EQ(states, (std::vector<int>{0, 0, 1}));
  // Without empty selection -1 does nothing; with it, it clears.
  matrix->selectCellAtIndex(-1);
  EXPECT_EQ(matrix->selectedIndex(), 2);
  matrix->setAllowsEmptySelection(true);
  matrix->selectCellAtIndex(-1);
  EXPECT_EQ(matrix->selectedCell(), nullptr);
  EXPECT_THROW(matrix->cellAtIndex(3), ui::ContractViolation);
  EXPECT_THROW(matrix->selectCellAtIndex(3), ui::ContractViolation);
}

// Code may select a disabled, transparent cell by its tag; changing a title leaves the tags where
// they were.
TEST(Matrix, CodeCanChangeADisabledCellAndTagsStay) {
  auto matrix = radioMatrix({0, 1, 2});
  auto cells = matrix->cells();
  cells[2]->setEnabled(false);
  cells[2]->setTransparent(true);
  cells[1]->setTitle(cells[2]->title() + "moved");
  EXPECT_TRUE(matrix->selectCellWithTag(2));
  EXPECT_EQ(matrix->selectedCell(), cells[2]);
  EXPECT_EQ(cells[1]->tag(), 1);
}

TEST(Button, CheckBoxStateIsOnOrOff) {
  struct Case {
    int given;
    bool mixedAllowed;
    int expected;
  };
  // Without mixed state any nonzero value becomes 1 (5 and -1 both do). With it, -1 is kept and 2
  // still becomes 1.
  for (const Case& c : std::vector<Case>{{0, false, 0}, {1, false, 1}, {5, false, 1}, {-1, false, 1},
                                         {-1, true, -1}, {0, true, 0}, {2, true, 1}}) {
    ui::Button box(ui::Button::Type::checkBox);
    box.setAllowsMixedState(c.mixedAllowed);
    box.setState(c.given);
    EXPECT_EQ(box.state(), c.expected) << c.given << (c.mixedAllowed ? " mixed allowed" : "");
  }
}

// Without mixed state the box toggles; with it, the order is On, Off, Mixed, On.
TEST(Button, NextStateTogglesOrCyclesThroughMixed) {
  ui::Button box(ui::Button::Type::checkBox);
  box.setNextState();
  EXPECT_EQ(box.state(), ui::kStateOn);
  box.setNextState();
  EXPECT_EQ(box.state(), ui::kStateOff);
  box.setAllowsMixedState(true);
  box.setState(ui::kStateOn);
  std::vector<int> states;
  for (int i = 0; i < 3; ++i) {
    box.setNextState();
    states.push_back(box.state());
  }
  EXPECT_EQ(states, (std::vector<int>{ui::kStateOff, ui::kStateMixed, ui::kStateOn}));
}

// Hiding the box leaves the label's own flag false. isHiddenOrHasHiddenAncestor looks up through
// the superviews, and find searches nested views.
TEST(View, HidingABoxHidesWhatItContainsWithoutChangingTheirFlags) {
  ui::View root;
  auto& box = root.add(std::make_unique<ui::Box>());
  auto& label = box.add(std::make_unique<ui::TextField>());
  label.setName("label");
  box.setHidden(true);
  EXPECT_FALSE(label.isHidden());
  EXPECT_TRUE(label.isHiddenOrHasHiddenAncestor());
  EXPECT_FALSE(root.isHiddenOrHasHiddenAncestor());
  box.setHidden(false);
  EXPECT_FALSE(label.isHiddenOrHasHiddenAncestor());
  EXPECT_EQ(root.find("label"), &label);
  EXPECT_EQ(label.superview(), &box);
}

TEST(View, DisplayRequestsAndCancelOperationAreRecorded) {
  ui::Matrix matrix;
  matrix.setNeedsDisplay(true);
  EXPECT_TRUE(matrix.needsDisplay());
  EXPECT_EQ(matrix.displayRequests(), 1);
  matrix.cancelOperation();
  EXPECT_EQ(matrix.cancelOperationCalls(), 1);
}

// With a null pointer the lambda is not called and the result is value-initialized (0 or nullptr);
// with an object it is called on it.
TEST(View, IfPresentActsLikeAMessageToNil) {
  ui::Button* none = nullptr;
  EXPECT_EQ(ui::ifPresent(none, [](ui::Button& b) { return b.state(); }), 0);
  ui::Matrix* noMatrix = nullptr;
  EXPECT_EQ(ui::ifPresent(noMatrix, [](ui::Matrix& m) { return m.selectedCell(); }), nullptr);
  ui::ifPresent(none, [](ui::Button& b) { b.setHidden(true); });
  ui::Button real;
  ui::ifPresent(&real, [](ui::Button& b) { b.setHidden(true); });
  EXPECT_TRUE(real.isHidden());
}

// Three ticks over 0 to 2 sit at 0, 1 and 2, so 1.4 is closest to 1, 1.6 to 2 and -7 to 0. Setters
// clamp 5 to 2 and -1 to 0, but 1.5 is kept between ticks.
TEST(Slider, TicksIncludeBothEndsAndValuesAreClamped) {
  ui::Slider slider;
  slider.setRange(0, 2);
  slider.setNumberOfTickMarks(3);
  EXPECT_EQ(slider.tickMarkValueAtIndex(0), 0);
  EXPECT_EQ(slider.tickMarkValueAtIndex(1), 1);
  EXPECT_EQ(slider.tickMarkValueAtIndex(2), 2);
  EXPECT_THROW(slider.tickMarkValueAtIndex(3), ui::ContractViolation);
  EXPECT_EQ(slider.closestTickMarkValueToValue(1.4), 1);
  EXPECT_EQ(slider.closestTickMarkValueToValue(1.6), 2);
  EXPECT_EQ(slider.closestTickMarkValueToValue(-7), 0);
  slider.setIntegerValue(5);
  EXPECT_EQ(slider.integerValue(), 2);
  slider.setDoubleValue(-1);
  EXPECT_EQ(slider.integerValue(), 0);
  slider.setDoubleValue(1.5);  // code may leave the knob between ticks
  EXPECT_EQ(slider.doubleValue(), 1.5);
}

}  // namespace
