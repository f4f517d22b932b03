/*
 * Turns a layer's keyword map into checked values: bounded numbers, texts, colours, pens and
 * marker shapes. number(), text() and color() look a key up in the map and return the caller's
 * fallback when it is absent, while line_pen() and marker_shape() translate a text that was
 * already read into a Qt value. A value that does not fit raises InvalidInputError naming the
 * feature, so a caller gets either a usable result or an exception. The functions keep no state
 * between calls.
 */
#include "tabs/plot/layer_features.h"

#include <QHash>

#include "tabs/plot/plot_style.h"
#include "tavrixcore/core_def/errors.h"

using tavrixcore::InvalidInputError;

namespace plot_features {

const QStringList COMMON_KEYS{QStringLiteral("label"), QStringLiteral("color"), QStringLiteral("alpha"),
                              QStringLiteral("zorder")};

// Supplies the wording for error messages; a kind that matches none of the names above the last
// line reads as a scatter plot.
QString layer_kind_name(const QString& kind) {
  if (kind == QLatin1String("plot")) return QStringLiteral("line plot");
  if (kind == QLatin1String("hist")) return QStringLiteral("histogram");
  if (kind == QLatin1String("boxplot")) return QStringLiteral("box plot");
  if (kind == QLatin1String("bar")) return QStringLiteral("bar chart");
  if (kind == QLatin1String("barh")) return QStringLiteral("horizontal bar chart");
  return QStringLiteral("scatter plot");
}

// Names are compared with their case, so the map must arrive with lower-cased keys. QVariantMap
// iterates in key order, so with several unknown features the alphabetically first one is
// reported.
void check_keys(const QVariantMap& kw, const QString& kind, const QStringList& extra) {
  for (auto it = kw.constBegin(); it != kw.constEnd(); ++it)
    if (!COMMON_KEYS.contains(it.key()) && !extra.contains(it.key()))
      throw InvalidInputError(
          QStringLiteral("A %1 has no feature '%2' (features: %3)")
              .arg(layer_kind_name(kind), it.key(), (COMMON_KEYS + extra).join(QStringLiteral(", "))));
}

// Booleans are not numbers here, so "alpha=true" is refused instead of being read as 1.
bool is_number(const QVariant& v) {
  const int t = v.typeId();
  return t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Int;
}

// Both bounds are inclusive: with lo 0 and hi 1, the values 0 and 1 pass and 1.5 throws. The
// fallback is returned without a range check, so it may lie outside the bounds.
double number(const QVariantMap& kw, const QString& key, double fallback, double lo, double hi) {
  if (!kw.contains(key)) return fallback;
  const QVariant v = kw.value(key);
  if (!is_number(v))
    throw InvalidInputError(QStringLiteral("The feature '%1' needs a number, not '%2'").arg(key, v.toString()));
  const double d = v.toDouble();
  if (d < lo || d > hi)
    throw InvalidInputError(QStringLiteral("The feature '%1' must lie between %2 and %3, not %4")
                                .arg(key)
                                .arg(lo)
                                .arg(hi)
                                .arg(v.toString()));
  return d;
}

// There is no conversion from other types: a value that was typed as the integer 5 throws and does
// not become "5".
QString text(const QVariantMap& kw, const QString& key, const QString& fallback) {
  if (!kw.contains(key)) return fallback;
  const QVariant v = kw.value(key);
  if (v.typeId() != QMetaType::QString)
    throw InvalidInputError(QStringLiteral("The feature '%1' needs a text, not '%2'").arg(key, v.toString()));
  return v.toString();
}

QColor color(const QVariantMap& kw, const QColor& fallback) {
  if (!kw.contains(QStringLiteral("color"))) return fallback;
  const QVariant v = kw.value(QStringLiteral("color"));
  const QString name = v.typeId() == QMetaType::QString ? v.toString().trimmed() : QString();
  // The letters stand for fixed shades of this table, so "g" gives #2ca02c and not the colour
  // named "green". The table is looked up before Qt's own names.
  static const QHash<QString, QString> shorthand{
      {QStringLiteral("b"), QStringLiteral("#1f77b4")}, {QStringLiteral("g"), QStringLiteral("#2ca02c")},
      {QStringLiteral("r"), QStringLiteral("#d62728")}, {QStringLiteral("c"), QStringLiteral("#17becf")},
      {QStringLiteral("m"), QStringLiteral("#e377c2")}, {QStringLiteral("y"), QStringLiteral("#bcbd22")},
      {QStringLiteral("k"), QStringLiteral("#000000")}, {QStringLiteral("w"), QStringLiteral("#ffffff")}};
  const QString lower = name.toLower();
  if (shorthand.contains(lower)) return QColor(shorthand.value(lower));
  // Exactly one digit may follow the c: "C3" gives cycle colour 3, while "c10" has three
  // characters and goes on to the name lookup. A lone "c" was already taken by the table above.
  if (lower.size() == 2 && lower[0] == QLatin1Char('c') && lower[1].isDigit())
    return PlotStyle::cycle_color(lower[1].digitValue());
  const QColor c = QColor::fromString(lower);
  if (!c.isValid())
    throw InvalidInputError(QStringLiteral("'%1' is not a colour the feature 'color' knows").arg(v.toString()));
  return c;
}

// The style names are matched with their case except "none". An empty style also means no line, so
// the pen keeps its colour and width but draws nothing.
QPen line_pen(const QColor& c, double width, const QString& style) {
  QPen pen(c);
  pen.setWidthF(width);
  if (style == QLatin1String("-") || style == QLatin1String("solid")) {
    pen.setStyle(Qt::SolidLine);
  } else if (style == QLatin1String("--") || style == QLatin1String("dashed")) {
    pen.setStyle(Qt::DashLine);
  } else if (style == QLatin1String("-.") || style == QLatin1String("dashdot")) {
    pen.setStyle(Qt::DashDotLine);
  } else if (style == QLatin1String(":") || style == QLatin1String("dotted")) {
    pen.setStyle(Qt::DotLine);
  } else if (style.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 || style.isEmpty()) {
    pen.setStyle(Qt::NoPen);
  } else {
    throw InvalidInputError(QStringLiteral("'%1' is not a line style the feature 'linestyle' knows "
                                           "(-, --, -., :, solid, dashed, dashdot, dotted, none)")
                                .arg(style));
  }
  return pen;
}

// Letters are matched with their case, so "S" is refused although "s" is known; only the diamond
// accepts both cases.
QScatterSeries::MarkerShape marker_shape(const QString& marker) {
  if (marker == QLatin1String("o") || marker == QLatin1String(".")) return QScatterSeries::MarkerShapeCircle;
  if (marker == QLatin1String("s")) return QScatterSeries::MarkerShapeRectangle;
  if (marker == QLatin1String("d") || marker == QLatin1String("D")) return QScatterSeries::MarkerShapeRotatedRectangle;
  if (marker == QLatin1String("^")) return QScatterSeries::MarkerShapeTriangle;
  if (marker == QLatin1String("*")) return QScatterSeries::MarkerShapeStar;
  if (marker == QLatin1String("p")) return QScatterSeries::MarkerShapePentagon;
  throw InvalidInputError(
      QStringLiteral("'%1' is not a marker the feature 'marker' knows (o, ., s, d, ^, *, p)").arg(marker));
}

}  // namespace plot_features
