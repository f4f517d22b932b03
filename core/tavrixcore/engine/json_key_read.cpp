#include "tavrixcore/engine/json_key_read.h"

#include <algorithm>

#include "tavrixcore/engine/csv_scan_types.h"
#include "tavrixcore/engine/frame_io.h"
#include "tavrixcore/engine/sql_quote.h"

namespace tavrixcore::engine::json_keys {

QString records_text(const QList<qint64>& records, qint64 total) {
  QStringList shown;
  for (const qint64 r : records) shown << QString::number(r);
  QString text =
      (total == 1 ? QStringLiteral("record ") : QStringLiteral("records ")) + shown.join(QStringLiteral(", "));
  if (total > shown.size()) text += QStringLiteral(" and %1 more").arg(total - shown.size());
  return text;
}

QString strings_read(const QString& name, const KeyStats& st, QStringList& notes, QString& format,
                     QStringList& far_keys) {
  using K = ColumnValues;
  const QString q = quote_identifier(name);
  const qint64 missing = st.string_kinds[K::MISSING_WORD];
  const qint64 dates = st.string_kinds[K::DATE], stamps = st.string_kinds[K::TIMESTAMP];
  const qint64 odd =
      st.strings_of({K::INTEGER, K::LONG_INTEGER, K::DECIMAL, K::TRUE_FALSE, K::TIME, K::OTHER, K::EMPTY});
  QStringList words, quoted;
  for (const QString& w : st.missing_words) {
    const QString lower = quote_literal(w.trimmed().toLower());
    if (!words.contains(lower)) words << lower;
    quoted << QStringLiteral("\"%1\"").arg(w.left(40));
  }
  const auto with_missing = [&](const QString& kind, const QString& value) {
    if (missing == 0) return value;
    notes << QStringLiteral("the %1 column \"%2\" holds %3 for a missing value, read as missing: %4")
                 .arg(kind, name, quoted.join(QStringLiteral(", ")), records_text(st.missing_records, missing));
    return QStringLiteral("CASE WHEN lower(trim(%1)) IN (%2) THEN NULL ELSE %3 END")
        .arg(q, words.join(QStringLiteral(", ")), value);
  };
  // Dates and times that would be read, beyond what a frame holds: text, as the file writes them.
  const auto far = [&] {
    far_keys << name;
    return QString();
  };
  const auto kept = [&](const QString& kind, const QStringList& values, const QList<qint64>& records, qint64 n) {
    notes << delimited::kept_as_text_note(name, kind, values, records_text(records, n));
    return QString();
  };
  const qint64 texts = dates + stamps + odd;
  if (st.numbers || st.special_texts) {
    if (texts > 0 || st.booleans) {
      if (texts == 0) return kept(QStringLiteral("number"), {QStringLiteral("true/false")}, {st.first_number}, 1);
      // Dates or times of one kind beside fewer numbers: the numbers are the odd values.
      const qint64 times = dates + stamps;
      if (odd == 0 && st.number_count < times && !st.booleans && !st.special_texts)
        return kept(stamps > 0 ? QStringLiteral("date and time") : QStringLiteral("date"), st.number_texts,
                    st.number_records, st.number_count);
      return kept(QStringLiteral("number"), st.texts, st.text_records, texts);
    }
    const QString type = st.number_type();
    if (type.isEmpty()) return kept(QStringLiteral("number"), st.missing_words, st.missing_records, missing);
    const QString value = type.startsWith(QLatin1String("DECIMAL"))
                              ? QStringLiteral("CAST(tvx_number_plain(%1, '.') AS %2)").arg(q, type)
                              : QStringLiteral("CAST(%1 AS %2)").arg(q, type);
    return with_missing(QStringLiteral("number"), value);
  }
  if (st.booleans) {
    if (texts > 0) return kept(QStringLiteral("true/false"), st.texts, st.text_records, texts);
    return with_missing(QStringLiteral("true/false"), QStringLiteral("CAST(%1 AS BOOLEAN)").arg(q));
  }
  // Times of day and UUIDs, which the engine's sample would type, by the counts of all.
  const qint64 times = st.string_kinds[K::TIME];
  if (times > 0 && times == odd && dates + stamps == 0)
    return with_missing(QStringLiteral("time"), QStringLiteral("CAST(%1 AS TIME)").arg(q));
  if (st.uuids > 0 && st.uuids == odd && dates + stamps == 0)
    return with_missing(QStringLiteral("UUID"), QStringLiteral("CAST(%1 AS UUID)").arg(q));
  // Dates with the year last, in the one order that reads every one of them (the day first where both do), as a
  // delimited column's are: a text among them keeps the key as text, named.
  if (const std::optional<QString> f = delimited::year_last_date_format(st.forms); f && dates > 0 && stamps == 0) {
    if (odd > 0) {
      if (dates <= odd) return {};
      return kept(QStringLiteral("date"), st.odd_texts, st.odd_records, odd);
    }
    if (st.far_in(*f)) return far();
    format = *f;
    if (delimited::either_order_reads(st.forms))
      notes << delimited::either_order_note(name, *f, records_text(st.date_records, dates));
    return with_missing(QStringLiteral("date"),
                        QStringLiteral("CAST(strptime(%1, %2) AS DATE)").arg(q, quote_literal(*f)));
  }
  // Timestamps of such dates by the same rule.
  if (const std::optional<QString> f = delimited::year_last_stamp_format(st.forms, stamps, st.minute_stamps);
      f && dates == 0 && st.zoned == 0) {
    const QString kind = QStringLiteral("date and time");
    if (odd > 0) {
      if (stamps <= odd) return {};
      return kept(kind, st.odd_texts, st.odd_records, odd);
    }
    if (st.far_in(*f)) return far();
    format = *f;
    if (delimited::either_order_reads(st.forms))
      notes << delimited::either_order_note(name, *f, records_text(st.stamp_records, stamps));
    return with_missing(kind, QStringLiteral("CAST(strptime(%1, %2) AS TIMESTAMP)").arg(q, quote_literal(*f)));
  }
  // Such dates beside such dates with a time of day, by the delimited reader's rule: dates and times in the one order
  // that reads them all (a date at midnight), named; text where no one format reads every time of day, named.
  if (const std::optional<delimited::StampsBesideDates> f =
          delimited::stamps_beside_dates_formats(st.forms, stamps, st.minute_stamps);
      f && dates > 0 && odd == 0 && st.zoned == 0) {
    if (!f->one_form) return kept(QStringLiteral("date"), st.stamp_texts, st.stamp_records, stamps);
    if (st.far_in(f->stamp)) return far();
    format = f->stamp;
    const bool dates_fewer = dates < stamps;
    notes << delimited::times_beside_dates_note(
        name, dates_fewer, dates_fewer ? records_text(st.date_records, dates) : records_text(st.stamp_records, stamps));
    if (delimited::either_order_reads(st.forms)) {
      QList<qint64> records = st.date_records + st.stamp_records;
      std::sort(records.begin(), records.end());
      notes << delimited::either_order_note(name, f->date,
                                            records_text(records.mid(0, K::FIRST_LINES), dates + stamps));
    }
    return with_missing(
        QStringLiteral("date and time"),
        QStringLiteral("strptime(%1, [%2, %3])").arg(q, quote_literal(f->stamp), quote_literal(f->date)));
  }
  // Such dates and times that no one format reads (hours and minutes beside seconds, a 'T' beside a blank, a fraction
  // of a second beside none): text, the first of another form than the first value's named.
  if ((st.forms & K::YEAR_LAST) && !(st.forms & K::YEAR_FIRST) && stamps > 0 && dates == 0 && odd == 0 &&
      st.zoned == 0 && st.time_form_record > 0)
    return kept(QStringLiteral("date and time"), {st.time_form_text}, {st.time_form_record}, 1);
  // The engine's own form of dates and times: ISO dates, a time after 'T' or a blank, with or without its seconds
  // (which its cast of an instant with a UTC offset needs).
  const unsigned iso = K::DASH | K::YEAR_FIRST;
  const unsigned stamp_forms = iso | K::T_BETWEEN | K::BLANK_BETWEEN | K::SECOND_FRACTION | K::NO_SECONDS;
  // Years of a sign or five digits, alone or beside such dates and times: text, the first named.
  if (delimited::far_years_keep_text(st.far_years, odd, st.forms) && st.zoned == 0) {
    notes << delimited::far_years_note(name, st.far_year_text, records_text(st.far_year_records, st.far_years));
    return {};
  }
  if (dates + stamps == 0 || (st.forms & ~stamp_forms) != 0) return {};
  const QString kind = stamps > 0 ? QStringLiteral("date and time") : QStringLiteral("date");
  if (odd > 0) {
    // Timestamps of finer seconds beside others are named, as a delimited file names them.
    if (dates + stamps <= odd && st.fine_stamps < odd) return {};
    return kept(kind, st.odd_texts, st.odd_records, odd);
  }
  // An instant (with a UTC offset) of hours and minutes alone, which the engine's cast does not read: the first named.
  if (st.zoned_minutes_record > 0) return kept(kind, {st.zoned_minutes_text}, {st.zoned_minutes_record}, 1);
  // Instants (with a UTC offset) beside local dates or times are no one kind.
  if (st.zoned > 0 && st.zoned < dates + stamps) return kept(kind, st.texts, st.text_records, dates + stamps);
  if (st.far_times > 0) return far();
  if (st.zoned > 0) return with_missing(kind, QStringLiteral("CAST(%1 AS TIMESTAMPTZ)").arg(q));
  // The records of the fewer of the two named.
  if (dates > 0 && stamps > 0)
    notes << delimited::times_beside_dates_note(
        name, dates < stamps,
        dates < stamps ? records_text(st.date_records, dates) : records_text(st.stamp_records, stamps));
  return with_missing(
      kind, QStringLiteral("CAST(%1 AS %2)").arg(q, stamps > 0 ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATE")));
}

}  // namespace tavrixcore::engine::json_keys
