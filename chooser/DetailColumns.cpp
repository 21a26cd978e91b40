/*
 * Measures once, from sample texts, how wide each column wants to be, then divides whatever width
 * the view has among them. The constructor takes the measurements; the other two methods only read
 * them, so sharing can be repeated at every resize without rounding losses building up.
 */
#include "chooser/DetailColumns.h"

#include <algorithm>
#include <numeric>

#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace {

// The widest of the texts, as a cell of the view shows them whole, with an icon before them
// where `icon` says so.
int CellWidth(const QTreeView& view, const QStringList& texts, bool icon = false) {
  // The style does the measuring, so its own margins and the icon's space count along with the
  // text.
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  option.fontMetrics = view.fontMetrics();
  option.features = QStyleOptionViewItem::HasDisplay;
  if (icon) {
    const int side = view.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = QSize(side, side);
  }
  int width = 0;
  for (const QString& text : texts) {
    option.text = text;
    width = std::max(
        width,
        view.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width());
  }
  return width;
}

// What the size, type and date columns can hold: the system locale's data sizes and short
// dates, the picture types' names.
QStringList SizeSamples() {
  QStringList samples;
  const QLocale locale = QLocale::system();
  for (qint64 unit = 1; unit <= (qint64{1} << 40); unit <<= 10) {
    // Four digits before the decimal separator make the widest text of each unit: for 1024 this is
    // 1,048,552 bytes, about 1023.98 of that unit.
    samples << locale.formattedDataSize(unit * 1023 + unit / 1024 * 1000);
  }
  return samples;
}

QStringList TypeSamples(const QStringList& filter) {
  QStringList samples{QCoreApplication::translate("QAbstractFileIconProvider", "Folder")};
  const QMimeDatabase types;
  // Captures the bmp of "*.bmp"; one entry may hold several patterns, and repeats do no harm since
  // only the widest text counts.
  const QRegularExpression extension(QStringLiteral("\\*\\.(\\w+)"));
  for (const QString& entry : filter) {
    for (const QRegularExpressionMatch& match : extension.globalMatch(entry)) {
      samples << types
                     .mimeTypeForFile(QStringLiteral("a.") + match.captured(1),
                                      QMimeDatabase::MatchExtension)
                     .comment();
    }
  }
  return samples;
}

QStringList DateSamples() {
  QStringList samples;
  const QLocale locale = QLocale::system();
  for (int month = 1; month <= 12; ++month) {
    // Day 28 exists in every month, and day, hour and minute all have two digits. Every month is
    // tried because a locale may write its name.
    samples << locale.toString(QDateTime(QDate(2028, month, 28), QTime(23, 58, 58)),
                               QLocale::ShortFormat);
  }
  return samples;
}

}  // namespace

TDetailColumns::TDetailColumns(const QTreeView& view, const QStringList& nameFilters)
    : nameLeast_(CellWidth(view, {QStringLiteral("abcdefghij")}, true)),
      scrollBar_(view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view)) {
  const QHeaderView* header = view.header();
  // Read before Share first resizes the section; afterwards it would give the shared width, not
  // the wanted one.
  wanted_[0] = header->sectionSize(0);
  const QStringList samples[] = {SizeSamples(), TypeSamples(nameFilters), DateSamples()};
  for (int column = 1; column <= 3 && column < header->count(); ++column) {
    wanted_[static_cast<std::size_t>(column)] =
        std::max(header->sectionSizeHint(column), CellWidth(view, samples[column - 1]));
  }
}

int TDetailColumns::NeededWidth() const {
  return std::accumulate(wanted_.begin(), wanted_.end(), scrollBar_);
}

void TDetailColumns::Share(QTreeView& view) const {
  // Room for the vertical scroll bar too, which a folder of many files brings.
  const int room = view.maximumViewportSize().width() - scrollBar_;
  std::array<int, 4> widths = wanted_;
  const int others = widths[1] + widths[2] + widths[3];
  if (widths[0] + others > room) {
    // With 200, 80, 120 and 100 wanted, a least name width of 90 and room for 400, the name gets
    // 100 and the others stay whole.
    widths[0] = std::max(nameLeast_, room - others);
    const int left = std::max(room - widths[0], 0);
    if (left < others) {
      for (std::size_t column = 1; column <= 3; ++column) {
        // With room for 250 instead, the name stops at 90 and 160 is left for 300: the others get
        // 42, 64 and 53. Rounding down keeps their sum within what is left, and the divisor is
        // above zero here because `left` is never negative.
        widths[column] = wanted_[column] * left / others;
      }
    }
  }
  QHeaderView* header = view.header();
  for (int column = 0; column < header->count() && column < 4; ++column) {
    header->resizeSection(column, widths[static_cast<std::size_t>(column)]);
  }
}
