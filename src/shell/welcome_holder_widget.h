#pragma once

#include <QWidget>
#include <memory>

#include "ui_form_welcome.h"

// The welcome page shown until the user presses its start button.
class WelcomeHolderWidget : public QWidget {
  Q_OBJECT

 public:
  explicit WelcomeHolderWidget(QWidget* parent, bool is_dark_mode = false);
  ~WelcomeHolderWidget() override;

  void adjust_fonts();

  std::unique_ptr<Ui_WelcomeForm> ui;
  const bool is_dark_mode;
};
