/*
 * Decides for each row of a QFileSystemModel whether it is listed, and makes the listed ones
 * usable. Row filtering and flags() both rest on Lists(), which takes what the source enables and
 * tests the rest by trimmed name. The expressions are compiled on demand and kept until the
 * source's name filters differ.
 */
#include "chooser/TrimmedNameFilter.h"

#include <QFileSystemModel>

Qt::ItemFlags TTrimmedNameFilter::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
  const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
  const QModelIndex source = mapToSource(index);
  if (model == nullptr || (model->flags(source) & Qt::ItemIsEnabled) != 0 || !Lists(source)) {
    return flags;
  }
  // A file the model's filters disabled, listed after all, as the model has any other file.
  flags |= Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
  if (!model->isReadOnly() && index.column() == 0) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

void TTrimmedNameFilter::sort(int column, Qt::SortOrder order) {
  // Sorting the source keeps its own comparison rules; the proxy's sort would compare the
  // displayed values instead.
  sourceModel()->sort(column, order);
}

bool TTrimmedNameFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
  return Lists(sourceModel()->index(row, 0, parent));
}

bool TTrimmedNameFilter::Lists(const QModelIndex& source) const {
  const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
  // What the file model's own filters take is enabled there.
  if (model == nullptr || (model->flags(source) & Qt::ItemIsEnabled) != 0) {
    return true;
  }
  if (model->nameFilters() != patterns_) {
    patterns_ = model->nameFilters();
    const bool caseSensitive = (model->filter() & QDir::CaseSensitive) != 0;
    expressions_.clear();
    for (const QString& pattern : patterns_) {
      expressions_.push_back(QRegularExpression::fromWildcard(
          pattern, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive));
    }
  }
  // With the filter "*.bmp", the name "photo.bmp " fails in the source but matches here as
  // "photo.bmp".
  const QString name = model->fileName(source.siblingAtColumn(0)).trimmed();
  for (const QRegularExpression& expression : expressions_) {
    if (expression.match(name).hasMatch()) {
      return true;
    }
  }
  return false;
}
