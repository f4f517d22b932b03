#pragma once

#include <QColor>
#include <QPen>
#include <QScatterSeries>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Reading a layer's features (its keyword arguments): each reader checks the value's type and range and names the
// feature in its error.
namespace plot_features {

// Refuses a feature that neither every layer (label, color, alpha, zorder) nor this kind of layer knows.
void check_keys(const QVariantMap& kw, const QString& kind, const QStringList& extra);
// A number between lo and hi; the fallback when the feature is not given.
double number(const QVariantMap& kw, const QString& key, double fallback, double lo, double hi);
QString text(const QVariantMap& kw, const QString& key, const QString& fallback);
// The feature 'color': a shorthand letter, "cN" of the colour cycle, a name or a "#rrggbb" value.
QColor color(const QVariantMap& kw, const QColor& fallback);
QPen line_pen(const QColor& c, double width, const QString& style);
QScatterSeries::MarkerShape marker_shape(const QString& marker);

}  // namespace plot_features
