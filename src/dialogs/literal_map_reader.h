#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Reads a text holding one literal value written in Python's literal syntax (maps, lists, tuples, sets, texts,
// byte strings, numbers, True/False/None) whose top-level value is a map. Nothing in the text is evaluated.
// Tuples and sets become lists; complex numbers, byte strings, integers beyond 64 bits and keys that are not
// texts become their literal text; of repeated keys the last wins; None is a null QVariant.
class LiteralMapReader {
 public:
  static constexpr int MAX_DEPTH = 100;

  // Throws tavrixcore::InvalidInputError naming the first fault and its position.
  static QVariantMap read_map(const QString& text);
};
