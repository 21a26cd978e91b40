#pragma once

#include <QString>
#include <QWidget>

// A panel: the window's face colour inside a raised bevel one pixel wide, its caption drawn in
// the middle. Children drawn over it leave it showing wherever they paint nothing.
class TPanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  static constexpr int kBevelWidth = 1;

  explicit TPanel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};
