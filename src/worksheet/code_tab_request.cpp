/*
 * Describes a code tab for a worksheet and passes the description to the hub. The name is worked
 * out first, because an empty name is also how the later check recognises an unknown mode.
 */
#include "worksheet/code_tab_request.h"

#include "shell/tab.h"
#include "shell/tab_kind_registry.h"
#include "tavrixcore/core_def/errors.h"

// For a tab called "sales", mode "sql" gives "sales sql" and "python" gives "sales code". Modes
// are matched exactly, case included.
QString code_tab_base_name(const QString& parent_tab_name, const QString& mode) {
  if (mode == QLatin1String("sql")) return parent_tab_name + QStringLiteral(" sql");
  if (mode == QLatin1String("python")) return parent_tab_name + QStringLiteral(" code");
  if (mode == QLatin1String("gpt")) return parent_tab_name + QStringLiteral(" gpt");
  return QString();
}

TabOpening code_tab_opening(Tab* parent_datasheet_tab, const QString& mode, const QString& initial_code_block) {
  auto payload = std::make_shared<CodeTabPayload>();
  payload->parent_tab = parent_datasheet_tab;
  payload->mode = mode;
  payload->initial_code_block = initial_code_block;
  // Empty in two cases, a missing parent or an unknown mode.
  const QString name = parent_datasheet_tab ? code_tab_base_name(parent_datasheet_tab->tab_name(), mode) : QString();
  return {.kind = TabKind::CODE,
          .tab_name = name,
          .payload = payload,
          .error_context = QStringLiteral("Could not open the code tab"),
          .counts_to_limit = false,
          .check =
              [parent_datasheet_tab, name, mode]() {
                // Testing the parent first keeps the two cases apart: a missing parent is left to
                // the precondition and is not reported as a bad mode.
                if (parent_datasheet_tab && name.isEmpty())
                  throw tavrixcore::InvalidInputError(QStringLiteral("Unknown coding mode ") + mode);
              },
          .precondition = [parent_datasheet_tab]() { return parent_datasheet_tab != nullptr; }};
}

void on_create_script_tab(SignalRegistry& hub, Tab* parent_datasheet_tab, const QString& mode,
                          const QString& initial_code_block) {
  hub.on_open_tab(code_tab_opening(parent_datasheet_tab, mode, initial_code_block));
}
