#pragma once

#include <QColor>
#include <QString>

// Process-wide chart style: "default" or "dark_background". Charts take the style in force when they are made.
namespace PlotStyle {
void use(const QString& style);
QString current();
bool dark_background();
// The default colour cycle of layers.
QColor cycle_color(int index);
}  // namespace PlotStyle
