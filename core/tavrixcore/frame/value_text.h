#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tavrixcore {

// Default text form of a cell value: text unchanged, integers in decimal, floats as the shortest digits
// that read back as the same number (plain with at least one decimal while the exponent lies in -4..15,
// else "1e-05" / "1e+16"), booleans "True"/"False", Timestamp and Timedelta by their to_string(), none "".
QString value_text(const QVariant& v);
// The float rule above on its own ("nan", "inf", "-inf" for the special values).
QString float_text(double d);
// float_text(d) written into buf (room for 32 chars); returns its length.
int float_text_to(char* buf, double d);
// The engine's text of a decimal of `scale` digits after the point ("-0.0500", "12"; "0.5" where the engine writes
// ".5"), written to end before `end` (48 bytes hold any); returns where it starts.
char* decimal_chars(__int128 v, int scale, char* end);
// The order of two exact decimals' texts by value, every digit counted ("1.50" equals "1.5"): negative, 0 or
// positive. A text that is no number comes after every number; none when neither is one.
std::optional<int> exact_decimal_compare(const QString& a, const QString& b);
// "489 infinite left out", or "489 infinite left out of 'fl'" for a column; the count as `count_text` writes it
// where given.
QString infinite_left_out(qint64 count, const QString& column = {}, const QString& count_text = {});
// The words a figure of a float column's finite values adds for the infinities it leaves out, wherever it is shown
// (the status bar, the Profile, Quick Stats, a chart): "Figures of the finite values; " and the parts.
QString finite_figures_note(const QStringList& left_out);
inline QString finite_figures_note(qint64 count) { return finite_figures_note(QStringList{infinite_left_out(count)}); }

}  // namespace tavrixcore
