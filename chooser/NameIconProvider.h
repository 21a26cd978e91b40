#pragma once

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QString>

// The chooser's icons and file types, told by names alone. Qt's own provider guesses a type
// from a file's first bytes where its name does not say, which blocks for good on a file such
// as /proc/kmsg; listing a folder must never read what its files hold.
class TNameIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};
