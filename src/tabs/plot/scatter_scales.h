#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cmath>
#include <utility>
#include <vector>

#include "tabs/plot/plot_column.h"
#include "tabs/plot/plot_style.h"
#include "tabs/plot/scatter_legend_item.h"

// The values a scatter layer is drawn from besides its positions: which rows it can place, its outermost
// points, and marker sizes and colours from its size and colour columns.

QColor viridis(double t);
QString short_number(double v);
// The lowest and highest finite value; (inf, -inf) when there is none.
std::pair<double, double> finite_range(const std::vector<double>& v);
QString count_text(qint64 n);
// The rows a scatter can place: finite positions, and a size and a colour where those columns are given.
std::vector<qint64> placeable_rows(const std::vector<double>& px, const std::vector<double>& py, const PlotColumn* sc,
                                   const PlotColumn* cc);
// Positions in rows of the points of lowest and highest X and Y, each once.
std::vector<size_t> outermost(const std::vector<double>& px, const std::vector<double>& py,
                              const std::vector<qint64>& rows);

// A scatter's marker sizes and colours taken from its size and colour columns.
struct ScatterScales {
  const PlotColumn* sc = nullptr;
  const PlotColumn* cc = nullptr;
  double s_lo = 0;
  double s_hi = 0;
  double c_lo = 0;
  double c_hi = 0;
  QHash<QString, int> levels;
  QStringList level_names;  // the colour column's text levels in order of appearance

  ScatterScales(const PlotColumn* sc_in, const PlotColumn* cc_in) : sc(sc_in), cc(cc_in) {
    if (sc) std::tie(s_lo, s_hi) = finite_range(sc->num);
    if (cc && !cc->is_text()) std::tie(c_lo, c_hi) = finite_range(cc->num);
  }

  // Diameters from 4 to 24 pixels, the area growing with the value.
  double diameter(double v) const {
    if (!(s_hi > s_lo)) return 10.0;
    return 4 + 20 * std::sqrt((v - s_lo) / (s_hi - s_lo));
  }

  QColor colour_of_number(double v) const { return viridis(c_hi > c_lo ? (v - c_lo) / (c_hi - c_lo) : 0.5); }

  // A colour per text level in order of appearance, or a colour scale over the numbers.
  QColor colour_at(qint64 r) {
    if (!cc->is_text()) return colour_of_number(cc->num[static_cast<size_t>(r)]);
    const QString& level = cc->text[r];
    auto it = levels.constFind(level);
    if (it == levels.constEnd()) {
      it = levels.insert(level, static_cast<int>(level_names.size()));
      level_names.append(level);
    }
    return PlotStyle::cycle_color(*it);
  }

  // The colours of the rows, in their order; needs the colour column.
  std::vector<QRgb> colours_of(const std::vector<qint64>& rows) {
    std::vector<QRgb> out;
    out.reserve(rows.size());
    for (qint64 r : rows) out.push_back(colour_at(r).rgba());
    return out;
  }

  // The marker diameters of the rows, scaled; needs the size column.
  std::vector<float> diameters_of(const std::vector<qint64>& rows, double scale) const {
    std::vector<float> out;
    out.reserve(rows.size());
    for (qint64 r : rows) out.push_back(static_cast<float>(diameter(sc->num[static_cast<size_t>(r)]) * scale));
    return out;
  }

  QList<ScatterLegendItem::Entry> size_legend(const QColor& base) const {
    QList<ScatterLegendItem::Entry> entries;
    if (s_hi > s_lo) {
      for (int k = 0; k < 5; ++k) {
        const double v = s_lo + (s_hi - s_lo) * k / 4.0;
        entries.append({cc ? QColor(Qt::gray) : base, diameter(v), short_number(v)});
      }
    } else if (std::isfinite(s_lo)) {
      entries.append({cc ? QColor(Qt::gray) : base, diameter(s_lo), short_number(s_lo)});
    }
    return entries;
  }

  QList<ScatterLegendItem::Entry> colour_legend() const {
    QList<ScatterLegendItem::Entry> entries;
    if (cc->is_text()) {
      constexpr int shown = 10;
      for (qsizetype k = 0; k < std::min<qsizetype>(level_names.size(), shown); ++k)
        entries.append({PlotStyle::cycle_color(static_cast<int>(k)), 8, level_names[k]});
      if (level_names.size() > shown)
        entries.append({Qt::transparent, 8, QStringLiteral("... %1 more").arg(level_names.size() - shown)});
    } else if (std::isfinite(c_lo)) {
      const int steps = c_hi > c_lo ? 5 : 1;
      for (int k = 0; k < steps; ++k) {
        const double v = steps == 1 ? c_lo : c_lo + (c_hi - c_lo) * k / 4.0;
        entries.append({colour_of_number(v), 8, short_number(v)});
      }
    }
    return entries;
  }
};
