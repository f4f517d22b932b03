#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tavrixcore {

// Which rows of a source are read.
enum class SamplingTechnique : int { ALL = 0, TOP = 1, RANDOM = 2, BOTTOM = 3 };

// "All", "Top", "Random", "Bottom": the text sampling settings store and the forms show.
QString to_string(SamplingTechnique technique);
// "ALL", "TOP", "RANDOM", "BOTTOM": the text worksheet files and connection settings carry.
QString name(SamplingTechnique technique);
// Either text in any case, blanks around ignored; none for any other text (a blank one too).
std::optional<SamplingTechnique> SamplingTechnique_try_from_string(const QString& text);
// As above, but none or a blank text is All; throws InvalidInputError for an unknown text.
SamplingTechnique SamplingTechnique_or_all(const std::optional<QString>& text);
QList<SamplingTechnique> SamplingTechnique_all();

}  // namespace tavrixcore
