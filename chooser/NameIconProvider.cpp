#include "chooser/NameIconProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QMimeType>

namespace {

// Spaces at a name's ends do not change its type, as the list's filter has it.
QMimeType TypeByName(const QFileInfo& info) {
  return QMimeDatabase().mimeTypeForFile(info.fileName().trimmed(), QMimeDatabase::MatchExtension);
}

bool IsRoot(const QFileInfo& info) {
  return QDir(info.absoluteFilePath()).isRoot();
}

}  // namespace

QIcon TNameIconProvider::icon(const QFileInfo& info) const {
  if (IsRoot(info)) {
    return icon(Drive);
  }
  if (info.isDir()) {
    return icon(Folder);
  }
  const QIcon file = icon(File);
  if (!info.isFile()) {
    return file;
  }
  const QMimeType type = TypeByName(info);
  return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), file));
}

// The texts of Qt's own provider, in its translation context.
QString TNameIconProvider::type(const QFileInfo& info) const {
  const auto text = [](const char* source) {
    return QCoreApplication::translate("QAbstractFileIconProvider", source);
  };
  if (IsRoot(info)) {
    return text("Drive");
  }
  if (info.isFile()) {
    const QMimeType type = TypeByName(info);
    return type.comment().isEmpty() ? type.name() : type.comment();
  }
  if (info.isDir()) {
    return text("Folder");
  }
  if (info.isSymLink()) {
    return text("Shortcut");
  }
  return text("Unknown");
}
