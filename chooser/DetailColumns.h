#pragma once

#include <array>

#include <QStringList>

class QTreeView;

// The widths of the chooser's detail view's columns (name, size, type, date modified): what
// each needs to show its header and widest cell whole, in the forms Qt's file model writes
// them, and, where the view is narrower than all of them, each column's share of what there
// is: the name column yields first, down to room for a name of ten letters, then the
// others shrink alike, and what does not fit is elided.
class TDetailColumns {
 public:
  // Measures the view's columns for the dialog's name filters; the name column wants the
  // width Qt gave it.
  TDetailColumns(const QTreeView& view, const QStringList& nameFilters);

  // The width the view needs to show every column whole, with room for its scroll bar.
  int NeededWidth() const;

  // Gives the view's columns their shares of its width.
  void Share(QTreeView& view) const;

 private:
  std::array<int, 4> wanted_{};
  int nameLeast_ = 0;
  int scrollBar_ = 0;
};
