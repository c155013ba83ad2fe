#pragma once
// Pop-up button and its menu. Indexes are int as in the platform; -1 means
// "none". Reading an item at an index out of range throws ContractViolation,
// as the platform raises.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "View.h"

namespace ui {

struct MenuItem {
  std::string title;
  // The object tied to the item; only strings are used here.
  std::optional<std::string> representedObject;
  void setRepresentedObject(std::optional<std::string> object) {
    representedObject = std::move(object);
  }
};

class Menu {
 public:
  int numberOfItems() const { return static_cast<int>(items_.size()); }
  MenuItem& itemAtIndex(int index);
  const MenuItem& itemAtIndex(int index) const;
  // First item whose represented object equals the string by value; -1 if none.
  int indexOfItemWithRepresentedObject(std::string_view object) const;
  int indexOfItemWithTitle(std::string_view title) const;
  const std::vector<MenuItem>& items() const { return items_; }

 private:
  friend class PopUpButton;
  std::vector<MenuItem> items_;
};

// The matrix cell a pop-up stands for (the matrix's name and the cell's
// tag): the pop-up holds that cell's choices, and a face that arranges the
// controls itself names the pop-up by the cell.
struct CellOf {
  std::string matrix;
  int tag = 0;
  bool operator==(const CellOf&) const = default;
};

class PopUpButton : public Control {
 public:
  PopUpButton() : Control(Kind::popUpButton) {}

  const std::optional<CellOf>& cellOf() const { return cellOf_; }
  void setCellOf(CellOf cell) { cellOf_ = std::move(cell); }

  Menu& menu() { return menu_; }
  const Menu& menu() const { return menu_; }
  int numberOfItems() const { return menu_.numberOfItems(); }
  MenuItem& itemAtIndex(int index) { return menu_.itemAtIndex(index); }
  std::vector<std::string> itemTitles() const;

  // Empties the menu; nothing is selected afterwards.
  void removeAllItems();
  // Removes an existing item with the same title first (the count does not
  // grow and later indexes shift), appends the item, then selects item 0 when
  // nothing is selected.
  void addItemWithTitle(std::string title);
  // Throws for an index out of range; removing the selected item selects item 0.
  void removeItemAtIndex(int index);

  // -1 clears the selection; any other index out of range throws.
  void selectItemAtIndex(int index);
  // Selects the first item whose represented object equals the string, or
  // clears the selection when none does.
  void selectItemWithRepresentedObject(std::string_view object) {
    selectItemAtIndex(menu_.indexOfItemWithRepresentedObject(object));
  }
  int indexOfSelectedItem() const { return selected_; }
  // Null when nothing is selected.
  MenuItem* selectedItem();
  const MenuItem* selectedItem() const;
  // Absent when nothing is selected.
  std::optional<std::string> titleOfSelectedItem() const;
  int indexOfItemWithRepresentedObject(std::string_view object) const {
    return menu_.indexOfItemWithRepresentedObject(object);
  }

 private:
  Menu menu_;
  int selected_ = -1;
  std::optional<CellOf> cellOf_;
};

}  // namespace ui
