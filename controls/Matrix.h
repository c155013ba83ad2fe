#pragma once
// A matrix of radio cells, row-major, at most one selected. Tags are the
// layout's; the matrix never changes them.
#include <memory>
#include <string>
#include <vector>

#include "View.h"

namespace ui {

// One radio cell of a matrix. A disabled cell takes no clicks, but code can
// still set its title and state; a transparent cell is not drawn.
class ButtonCell {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // On (1) while the cell is the matrix's selected cell.
  int state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isTransparent() const { return transparent_; }
  void setTransparent(bool transparent) { transparent_ = transparent; }

 private:
  friend class Matrix;
  std::string title_;
  int tag_ = 0;
  int state_ = 0;
  bool enabled_ = true;
  bool transparent_ = false;
};

class Matrix : public Control {
 public:
  Matrix() : Control(Kind::matrix) {}

  // Replaces the cells; rows * columns cells, row-major, none selected.
  void setCells(int rows, int columns);
  int numberOfRows() const { return rows_; }
  int numberOfColumns() const { return columns_; }
  int numberOfCells() const { return static_cast<int>(cells_.size()); }
  // Row-major, row 0 first.
  std::vector<ButtonCell*> cells() const;
  // Throws ContractViolation for an index out of range.
  ButtonCell& cellAtIndex(int index) const;

  // The last row-major cell with the tag, or null.
  ButtonCell* cellWithTag(int tag) const;
  // Selects the last cell with the tag; false, and the selection left as it
  // was, when no cell has it.
  bool selectCellWithTag(int tag);
  // -1 clears the selection when empty selection is allowed and does nothing
  // otherwise; any other index out of range throws.
  void selectCellAtIndex(int index);
  bool allowsEmptySelection() const { return allowsEmpty_; }
  void setAllowsEmptySelection(bool allows) { allowsEmpty_ = allows; }

  // Null when none is selected.
  ButtonCell* selectedCell() const;
  int selectedIndex() const { return selected_; }
  // The selected cell's tag, -1 when none.
  int selectedTag() const;

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<std::unique_ptr<ButtonCell>> cells_;
  int selected_ = -1;
  bool allowsEmpty_ = false;
};

}  // namespace ui
