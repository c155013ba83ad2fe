/*
 * Cells are kept row-major in owned storage, and the matrix tracks the selection both as selected_
 * and as each cell's state_. selectCellAtIndex keeps these in step: at most one cell is on.
 * Lookups by tag scan from the last cell, so with tags 0, 1, 1, tag 1 means index 2.
 */
#include "Matrix.h"

#include "ContractViolation.h"

namespace ui {

void Matrix::setCells(int rows, int columns) {
  if (rows < 0 || columns < 0) throw ContractViolation("setCells: negative matrix size");
  rows_ = rows;
  columns_ = columns;
  cells_.clear();
  // For 3 rows and 1 column this makes 3 cells; if either count is 0, it makes none.
  for (int i = 0; i < rows * columns; ++i) cells_.push_back(std::make_unique<ButtonCell>());
  // The old index may not exist among the new cells, so the selection is cleared.
  selected_ = -1;
}

std::vector<ButtonCell*> Matrix::cells() const {
  std::vector<ButtonCell*> out;
  for (const auto& cell : cells_) out.push_back(cell.get());
  return out;
}

ButtonCell& Matrix::cellAtIndex(int index) const {
  if (index < 0 || index >= numberOfCells())
    throw ContractViolation("cellAtIndex: index " + std::to_string(index) +
                            " beyond bounds of a matrix with " + std::to_string(numberOfCells()) +
                            " cells");
  return *cells_[static_cast<std::size_t>(index)];
}

ButtonCell* Matrix::cellWithTag(int tag) const {
  for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
    if ((*it)->tag() == tag) return it->get();
  }
  return nullptr;
}

bool Matrix::selectCellWithTag(int tag) {
  for (int i = numberOfCells() - 1; i >= 0; --i) {
    if (cells_[static_cast<std::size_t>(i)]->tag() == tag) {
      selectCellAtIndex(i);
      return true;
    }
  }
  return false;
}

void Matrix::selectCellAtIndex(int index) {
  if (index == -1) {
    // Refusing to clear returns before any state changes, so the current selection stays on.
    if (!allowsEmpty_) return;
  } else if (index < 0 || index >= numberOfCells()) {
    throw ContractViolation("selectCellAtIndex: index " + std::to_string(index) +
                            " beyond bounds of a matrix with " + std::to_string(numberOfCells()) +
                            " cells");
  }
  // Every cell is turned off first, so the chosen cell ends as the only one on.
  for (auto& cell : cells_) cell->state_ = 0;
  selected_ = index;
  if (index >= 0) cells_[static_cast<std::size_t>(index)]->state_ = 1;
}

ButtonCell* Matrix::selectedCell() const {
  return selected_ < 0 ? nullptr : cells_[static_cast<std::size_t>(selected_)].get();
}

int Matrix::selectedTag() const {
  ButtonCell* cell = selectedCell();
  return cell ? cell->tag() : -1;
}

}  // namespace ui
