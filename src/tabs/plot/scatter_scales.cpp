/*
 * Turns raw columns into what a scatter needs for drawing: colours, number texts, value ranges and
 * a choice of rows. placeable_rows reduces the positions and optional columns to a list of row
 * numbers, and outermost expects such a list, since it compares positions without testing them for
 * NaN.
 */
#include "tabs/plot/scatter_scales.h"

#include <QLocale>
#include <algorithm>
#include <limits>

QColor viridis(double t) {
  static const QColor stops[] = {QColor(0x44, 0x01, 0x54), QColor(0x3b, 0x52, 0x8b), QColor(0x21, 0x91, 0x8c),
                                 QColor(0x5e, 0xc9, 0x62), QColor(0xfd, 0xe7, 0x25)};
  // NaN and both infinities take the first colour; other values are clamped. The product gives the
  // segment and the place in it: 0.6 becomes 2.4, which is 40% of the way from the third stop to
  // the fourth.
  t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * 4;
  // At t = 1 the product is 4; the limit of 3 keeps stops[i + 1] inside the array, and f = 1 then
  // yields the last stop.
  const int i = std::min(static_cast<int>(t), 3);
  const double f = t - i;
  const QColor& a = stops[i];
  const QColor& b = stops[i + 1];
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f));
}

QString short_number(double v) { return QLocale::c().toString(v, 'g', 4); }

std::pair<double, double> finite_range(const std::vector<double>& v) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (double d : v)
    if (std::isfinite(d)) {
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  return {lo, hi};
}

QString count_text(qint64 n) { return QLocale::system().toString(n); }

std::vector<qint64> placeable_rows(const std::vector<double>& px, const std::vector<double>& py, const PlotColumn* sc,
                                   const PlotColumn* cc) {
  std::vector<qint64> rows;
  rows.reserve(px.size());
  // The length of px drives the loop, so py and the given columns must have at least as many rows.
  for (size_t k = 0; k < px.size(); ++k) {
    if (!std::isfinite(px[k]) || !std::isfinite(py[k])) continue;
    if (sc && sc->is_null(static_cast<qint64>(k))) continue;
    if (cc && cc->is_null(static_cast<qint64>(k))) continue;
    rows.push_back(static_cast<qint64>(k));
  }
  return rows;
}

std::vector<size_t> outermost(const std::vector<double>& px, const std::vector<double>& py,
                              const std::vector<qint64>& rows) {
  if (rows.empty()) return {};
  size_t lo_x = 0;
  size_t hi_x = 0;
  size_t lo_y = 0;
  size_t hi_y = 0;
  const auto at = [&](const std::vector<double>& v, size_t k) { return v[static_cast<size_t>(rows[k])]; };
  for (size_t k = 1; k < rows.size(); ++k) {
    if (at(px, k) < at(px, lo_x)) lo_x = k;
    if (at(px, k) > at(px, hi_x)) hi_x = k;
    if (at(py, k) < at(py, lo_y)) lo_y = k;
    if (at(py, k) > at(py, hi_y)) hi_y = k;
  }
  // One point can hold several extremes. With rows {5, 7} and row 7 highest in both X and Y this
  // is {0, 1, 0, 1}, which ends as {0, 1}: positions in rows, not row numbers.
  std::vector<size_t> out{lo_x, hi_x, lo_y, hi_y};
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}
