#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include <QWidget>

#include "controls/NotifyEvent.h"

class QCloseEvent;

// A form's handler by the name its description gives it.
template <class TDerivedForm>
struct THandler {
  std::string_view name;
  void (TDerivedForm::*method)(QObject* sender);
};

// A window built from a form description. The description binds events to handlers by name,
// as dynamic properties: "OnCreate" and "OnDestroy" on the form, "OnClick" on buttons and
// check boxes; "Shortcut" names the standard key sequences that press a control or close the
// form (see Shortcut.h); "Position" places the window. Where the window does not fit its screen's
// available area there, its first showing moves it (and only then shrinks it) into that area.
// Handlers run through DispatchEvent.
class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);

  void setVisible(bool visible) override;

  // Runs the OnDestroy handler, once; the owner calls it before it frees the form.
  void DoDestroy();

 signals:
  void Closed();

 protected:
  // To be called once the description is built: binds its events to the handlers, moves the
  // window to its place and runs the OnCreate handler. A handler name the form does not have
  // raises Exception.
  template <class TDerivedForm, std::size_t N>
  void Loaded(TDerivedForm& form, const THandler<TDerivedForm> (&handlers)[N]) {
    Loaded([&form, &handlers](std::string_view name) -> TNotifyEvent {
      for (const auto& handler : handlers) {
        if (handler.name == name) {
          return [&form, method = handler.method](QObject* sender) { (form.*method)(sender); };
        }
      }
      return {};
    });
  }

  void closeEvent(QCloseEvent* event) override;

 private:
  void Loaded(const std::function<TNotifyEvent(std::string_view)>& findHandler);

  TNotifyEvent onDestroy_;
  bool destroyed_ = false;
  bool shown_ = false;
};
