// The snippets dialog's code section, and leaving for a code tab: Customize and New.
#include <QFile>

#include "foundation/app_def.h"
#include "foundation/app_state.h"
#include "foundation/signal_registry.h"
#include "shell/tab.h"
#include "snippets/snippet_dialog.h"
#include "snippets/snippet_texts.h"
#include "tavrixcore/core_conf/log_manager.h"
#include "tavrixcore/core_def/errors.h"
#include "tavrixcore/dataprep/data_prep_c.h"
#include "ui_form_snippet_picker.h"
#include "worksheet/code_tab_request.h"

bool SnippetDialog::view_code_on() const { return ui->view_code_button->arrowType() == Qt::DownArrow; }

void SnippetDialog::_on_view_code_button() {
  ui->view_code_button->setArrowType(view_code_on() ? Qt::RightArrow : Qt::DownArrow);
  const bool on = view_code_on();
  ui->code_container_groupbox->setMaximumSize(10000, on ? 10000 : 50);
  ui->code_edit->setVisible(on);
  adjustSize();
}

void SnippetDialog::_open_code_tab(const QString& code) {
  if (SignalRegistry* hub = session_state().signal_hub.get())
    on_create_script_tab(*hub, parent_datasheet_tab.data(), QStringLiteral("python"), code);
  _on_cancel();
}

void SnippetDialog::_on_customize_snippet() {
  const auto step = get_current_snippet_as_step();
  if (!step || !selected_snippet || !selected_snippet->snippet_meta) {
    alert_box.error(QStringLiteral("Could not generate snippet code"));
    return;
  }
  const tavrixcore::SnippetMeta& meta = *selected_snippet->snippet_meta;
  QString code;
  try {
    const QString assigner = tavrixcore::DataPrepC::get_snippet_params_assigner(*step, meta, 8, false, true);
    bool had_test = false;
    code =
        snippet_texts::code_with_test(get_snippet_code().value_or(QString()), meta.last_func_name, assigner, &had_test);
    if (had_test)
      logger().info(QStringLiteral("Snippet has previous test code, removing to replace with the new test code."));
  } catch (...) {
    alert_box.error(
        QStringLiteral("Could not generate snippet code: ") + tavrixcore::Err::current_exception_user_text(), {}, {},
        std::nullopt, true);
    return;
  }
  _open_code_tab(code);
}

void SnippetDialog::_on_new_snippet() {
  QString code = snippet_texts::NEW_SNIPPET_DEFAULT;
  const QString path = AppDef::NEW_SNIPPET_TEMPLATE_PATH();
  if (QFile::exists(path)) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
      alert_box.error(QStringLiteral("Could not read the snippet template %1: %2").arg(path, f.errorString()));
      return;
    }
    code = QString::fromUtf8(f.readAll());
  }
  _open_code_tab(code);
}
