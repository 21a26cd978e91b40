#pragma once

#include <QModelIndex>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <vector>

// What the chooser lists of a folder: Qt's file model, which keeps the files its name filters
// refuse (greyed, with name filters that disable), shown here only where a file's name matches
// a filter once trimmed of the spaces at its ends, so that "photo.bmp " lists as a bitmap.
// Folders always show; the order is the file model's own.
class TTrimmedNameFilter final : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order) override;

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

 private:
  bool Lists(const QModelIndex& source) const;

  // The file model's name filters as expressions, made again when they change.
  mutable QStringList patterns_;
  mutable std::vector<QRegularExpression> expressions_;
};
