#include "explorer/explore2_tab_widget.h"

#include <QLabel>
#include <QVBoxLayout>

Explore2TabWidget::Explore2TabWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("explore2_tab_widget"));
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(NOT_AVAILABLE_TEXT, this);
  note->setObjectName(QStringLiteral("explore_not_available_label"));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  layout->addWidget(note);
}
