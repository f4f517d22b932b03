/*
 * Maps sampling techniques to their two spellings and back through one table. The parsers build on
 * each other: SamplingTechnique_or_all() handles absent text itself and leaves the rest to
 * SamplingTechnique_try_from_string().
 */
#include "tavrixcore/core_def/sampling_technique.h"

#include "tavrixcore/core_def/enum_text.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
constexpr EnumTextName<SamplingTechnique> kTechniques[] = {
    {SamplingTechnique::ALL, "All", "ALL"},
    {SamplingTechnique::TOP, "Top", "TOP"},
    {SamplingTechnique::RANDOM, "Random", "RANDOM"},
    {SamplingTechnique::BOTTOM, "Bottom", "BOTTOM"},
};
}  // namespace

QString to_string(SamplingTechnique technique) { return enum_text(kTechniques, technique).value_or(QString()); }

QString name(SamplingTechnique technique) {
  return enum_text(kTechniques, technique, &EnumTextName<SamplingTechnique>::name).value_or(QString());
}

std::optional<SamplingTechnique> SamplingTechnique_try_from_string(const QString& text) {
  // The two spellings of a technique differ only in case, so matching without case accepts both: "
  // top " and "TOP" each give TOP.
  return enum_from_text(kTechniques, QStringView(text).trimmed(), Qt::CaseInsensitive);
}

SamplingTechnique SamplingTechnique_or_all(const std::optional<QString>& text) {
  // Blank text has to be caught before parsing, which would report it as unknown and end in the
  // exception below.
  if (!text || text->trimmed().isEmpty()) return SamplingTechnique::ALL;
  if (const auto technique = SamplingTechnique_try_from_string(*text)) return *technique;
  throw InvalidInputError(QStringLiteral("Unknown sampling technique '%1'").arg(*text));
}

QList<SamplingTechnique> SamplingTechnique_all() { return enum_values(kTechniques); }

}  // namespace tavrixcore
