#pragma once

#include <QWidget>
#include <memory>

class Ui_ExplorerPreviewForm;

// The preview pane of a source page, below the navigation in the page's splitter. Starts hidden and empty;
// previews are not in this build yet, so the pane only holds its form.
class Exp2PreviewWidget : public QWidget {
  Q_OBJECT

 public:
  explicit Exp2PreviewWidget(QWidget* parent);
  ~Exp2PreviewWidget() override;

  std::unique_ptr<Ui_ExplorerPreviewForm> ui;
};
