/*
 * Measures a legend box once and then draws it by the same layout rules. The constructor fixes the
 * box size from the title, the texts and the largest marker, and paint walks the rows again with
 * the same paddings and row heights. A change to the layout in one therefore has to be made in the
 * other too.
 */
#include "tabs/plot/scatter_legend_item.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {
constexpr double PAD = 6;
constexpr double GAP = 6;
}  // namespace

ScatterLegendItem::ScatterLegendItem(const QString& title, const QList<Entry>& entries, bool dark, double alpha)
    : _title(title), _entries(entries), _dark(dark), _alpha(alpha) {
  const QFontMetricsF fm{QFont()};
  double marker = 0;
  for (const Entry& e : _entries) marker = std::max(marker, e.diameter);
  double width = fm.horizontalAdvance(_title);
  double height = fm.height();
  for (const Entry& e : _entries) {
    width = std::max(width, marker + GAP + fm.horizontalAdvance(e.text));
    height += _row_height(e);
  }
  _rect = QRectF(0, 0, width + 2 * PAD, height + 2 * PAD);
}

double ScatterLegendItem::_row_height(const Entry& entry) const {
  const QFontMetricsF fm{QFont()};
  // The taller of text and marker sets the row, plus 2 pixels of spacing: with a font 16 high,
  // diameters 4 and 24 give rows of 18 and 26.
  return std::max(fm.height(), entry.diameter) + 2;
}

QRectF ScatterLegendItem::boundingRect() const { return _rect; }

void ScatterLegendItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QColor fg = _dark ? QColor(Qt::white) : QColor(Qt::black);
  QColor bg = _dark ? QColor(Qt::black) : QColor(Qt::white);
  bg.setAlphaF(0.8f);
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(_dark ? QColor(Qt::gray) : QColor(Qt::lightGray)));
  painter->setBrush(bg);
  painter->drawRoundedRect(_rect, 3, 3);
  const QFontMetricsF fm{painter->font()};
  double marker = 0;
  for (const Entry& e : _entries) marker = std::max(marker, e.diameter);
  painter->setPen(fg);
  double y = PAD;
  painter->drawText(QRectF(PAD, y, _rect.width() - 2 * PAD, fm.height()), Qt::AlignHCenter, _title);
  y += fm.height();
  for (const Entry& e : _entries) {
    const double h = _row_height(e);
    QColor c = e.color;
    c.setAlphaF(static_cast<float>(_alpha));
    painter->setPen(Qt::NoPen);
    painter->setBrush(c);
    // Markers are centred in a column as wide as the largest one, so the texts line up: with a
    // largest diameter of 24 every centre lies at x = 6 + 12 = 18.
    const QPointF centre(PAD + marker / 2, y + h / 2);
    painter->drawEllipse(centre, e.diameter / 2, e.diameter / 2);
    painter->setPen(fg);
    painter->drawText(QRectF(PAD + marker + GAP, y, _rect.width(), h), Qt::AlignVCenter | Qt::AlignLeft, e.text);
    y += h;
  }
}
