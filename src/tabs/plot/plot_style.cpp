/*
 * Keeps one process-wide flag for the chart style, set and read by its two style names, and hands
 * out layer colours that do not depend on it.
 */
#include "tabs/plot/plot_style.h"

#include <atomic>

#include "tavrixcore/core_def/errors.h"

namespace {
std::atomic<bool> dark_style{false};
}

void PlotStyle::use(const QString& style) {
  // An unknown name throws with the style in force unchanged.
  if (style == QLatin1String("dark_background"))
    dark_style = true;
  else if (style == QLatin1String("default"))
    dark_style = false;
  else
    throw tavrixcore::InvalidInputError(QStringLiteral("Unknown chart style '%1'").arg(style));
}

QString PlotStyle::current() { return dark_style ? QStringLiteral("dark_background") : QStringLiteral("default"); }

bool PlotStyle::dark_background() { return dark_style; }

QColor PlotStyle::cycle_color(int index) {
  static const char* const cycle[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                      "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
  // Wraps any index, negative ones included: 12 gives entry 2 and -1 gives entry 9.
  return QColor(QLatin1String(cycle[((index % 10) + 10) % 10]));
}
