#pragma once

#include <QString>

#include "tavrixcore/engine/lang/lang_type.h"

// Pieces of generated Python shared by the expression compiler and the code export.
namespace tavrixcore::engine::lang {

// A Python literal of a text: double quotes, escapes for the quote, backslash and control characters.
QString py_str(const QString& s);
// A Python float literal that reads back to the same double; nan and the infinities as float("...").
QString py_float(double d);
// The runtime helpers' name for a language type's family: int, float, bool, text, datetime, timedelta, null, any.
QString kind_of(LangType t);

}  // namespace tavrixcore::engine::lang
