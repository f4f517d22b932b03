#pragma once

#include <QString>

#include "foundation/signal_registry.h"

// A code tab of a worksheet (its kind name is the shell's, which tells SQL tabs from the others): its mode
// ("python", "sql" or "gpt") and the code it starts with.
struct CodeTabPayload : TabPayload {
  Tab* parent_tab = nullptr;
  QString mode;
  QString initial_code_block;
};

// The name a code tab of the worksheet takes before it is made session-unique; empty for an unknown mode.
QString code_tab_base_name(const QString& parent_tab_name, const QString& mode);

// An unknown mode is refused with an error.
TabOpening code_tab_opening(Tab* parent_datasheet_tab, const QString& mode = QStringLiteral("python"),
                            const QString& initial_code_block = QString());

void on_create_script_tab(SignalRegistry& hub, Tab* parent_datasheet_tab,
                          const QString& mode = QStringLiteral("python"),
                          const QString& initial_code_block = QString());
