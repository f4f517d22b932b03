#pragma once

#include <QWidget>

// The Explore tab's page. Browsing files and connections is not part of this build yet: the page opens
// empty and says so.
class Explore2TabWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Explore2TabWidget(QWidget* parent = nullptr);

  inline static const QString NOT_AVAILABLE_TEXT = QStringLiteral(
      "Exploring files, databases and data lakes is not available in this build yet.\n"
      "Use File > Open to pick a local file.");
};
