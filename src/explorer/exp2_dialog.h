#pragma once

#include <optional>

#include "foundation/explore2_result.h"
#include "foundation/explore2_task.h"
#include "widgets/tvx_dialog.h"

// The explorer as a modal dialog for other dialogs. Choosing from the explorer is not in this build yet:
// exec() says so and rejects, leaving explore2_result none.
class Exp2Dialog : public TVXDialog {
  Q_OBJECT

 public:
  Exp2Dialog(QWidget* parent, const Explore2Task& explore2_task);

  int exec() override;

  Explore2Task explore2_task;
  std::optional<Explore2Result> explore2_result;

  inline static const QString NOT_AVAILABLE_MSG =
      QStringLiteral("Choosing a data source from the explorer is not available in this build yet.");
};
