/*
 * Supplies Qt's accessibility system with a window interface for each top-level TForm; a null
 * result for other objects lets Qt look further.
 */
#include "controls/FormAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "controls/Form.h"

namespace {

QAccessibleInterface* CreateFormAccessible(const QString&, QObject* object) {
  if (auto* form = qobject_cast<TForm*>(object); form != nullptr && form->isWindow()) {
    return new QAccessibleWidget(form, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallFormAccessibility() {
  QAccessible::installFactory(CreateFormAccessible);
}
