/*
 * Packs a snippet run into one RUN_SNIPPET step; the code travels as Base64, which is pure ASCII,
 * so fromLatin1 loses nothing.
 */
#include "snippets/snippet_step.h"

using namespace tavrixcore;

Step snippet_step(const QString& snippet_path, const QString& code, const OrderedMap& snippet_params) {
  StepParams params;
  params.insert(StepParam::SNIPPET_PATH, snippet_path);
  params.insert(StepParam::CODE_BLOCK, QString::fromLatin1(code.toUtf8().toBase64()));
  params.insert(StepParam::SNIPPET_PARAMS, QVariant::fromValue(snippet_params));
  return Step(StepType::RUN_SNIPPET, params);
}
