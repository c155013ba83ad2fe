/*
 * Holds a pop-up's menu items and the index of the selected item, or -1 for none. PopUpButton
 * edits its menu's item vector directly. After any erase, it shifts selected_ so that it still
 * names the same item, or resets it when that item is gone. Out-of-range indexes throw
 * ContractViolation through outOfRange. The const accessors delegate to the non-const ones through
 * const_cast.
 */
#include "PopUpButton.h"

#include "ContractViolation.h"

namespace ui {
namespace {

[[noreturn]] void outOfRange(const char* operation, int index, int count) {
  throw ContractViolation(std::string(operation) + ": index " + std::to_string(index) +
                          " beyond bounds of a menu with " + std::to_string(count) + " items");
}

}  // namespace

MenuItem& Menu::itemAtIndex(int index) {
  if (index < 0 || index >= numberOfItems()) outOfRange("itemAtIndex", index, numberOfItems());
  return items_[static_cast<std::size_t>(index)];
}

const MenuItem& Menu::itemAtIndex(int index) const {
  // Shares the bounds check of the non-const overload.
  return const_cast<Menu*>(this)->itemAtIndex(index);
}

int Menu::indexOfItemWithRepresentedObject(std::string_view object) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // Items with no represented object never match, and the first match wins.
    if (items_[i].representedObject && *items_[i].representedObject == object)
      return static_cast<int>(i);
  }
  return -1;
}

int Menu::indexOfItemWithTitle(std::string_view title) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].title == title) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> PopUpButton::itemTitles() const {
  std::vector<std::string> titles;
  for (const auto& item : menu_.items_) titles.push_back(item.title);
  return titles;
}

void PopUpButton::removeAllItems() {
  menu_.items_.clear();
  selected_ = -1;
}

void PopUpButton::addItemWithTitle(std::string title) {
  // A title already present is moved to the end instead of being duplicated. With A, B, C and C
  // selected (2), adding "A" erases index 0 and shifts the selection to 1. The items become B, C,
  // A with C still selected.
  if (int existing = menu_.indexOfItemWithTitle(title); existing >= 0) {
    menu_.items_.erase(menu_.items_.begin() + existing);
    if (selected_ == existing) {
      selected_ = -1;
    } else if (selected_ > existing) {
      --selected_;
    }
  }
  menu_.items_.push_back(MenuItem{std::move(title), std::nullopt});
  // The first item added to an empty menu also becomes selected.
  if (selected_ < 0) selected_ = 0;
}

void PopUpButton::removeItemAtIndex(int index) {
  if (index < 0 || index >= numberOfItems()) outOfRange("removeItemAtIndex", index, numberOfItems());
  menu_.items_.erase(menu_.items_.begin() + index);
  if (selected_ == index) {
    // Removing the selected item selects the first remaining item, or none if the menu is now
    // empty.
    selected_ = numberOfItems() > 0 ? 0 : -1;
  } else if (selected_ > index) {
    --selected_;
  }
}

void PopUpButton::selectItemAtIndex(int index) {
  // -1 is always accepted and clears the selection.
  if (index != -1 && (index < 0 || index >= numberOfItems()))
    outOfRange("selectItemAtIndex", index, numberOfItems());
  selected_ = index;
}

MenuItem* PopUpButton::selectedItem() {
  return selected_ < 0 ? nullptr : &menu_.items_[static_cast<std::size_t>(selected_)];
}

const MenuItem* PopUpButton::selectedItem() const {
  return const_cast<PopUpButton*>(this)->selectedItem();
}

std::optional<std::string> PopUpButton::titleOfSelectedItem() const {
  const MenuItem* item = selectedItem();
  if (!item) return std::nullopt;
  return item->title;
}

}  // namespace ui
