/*
 * Maps parameter keys to their texts and back through one table, kNames, which to_string,
 * StepParam_from_string and StepParam_all share. The texts are what Step::to_dict writes and
 * Step::from_dict reads, so they are part of the stored form of a step. The two directions differ
 * on failure: an unlisted key gives a placeholder text, while an unlisted text throws.
 */
#include "tavrixcore/steps/step_param.h"

#include "tavrixcore/core_def/enum_text.h"
#include "tavrixcore/core_def/errors.h"

namespace tavrixcore {

namespace {
// A key added to StepParam needs a row here, or its steps are written with an UNKNOWN text that
// cannot be read back. Changing a text makes steps stored under the old one unreadable.
// StepJsonCodec::is_secret_param also judges a key by this text, so a new spelling can change
// whether its value is protected.
constexpr EnumText<StepParam> kNames[] = {
    {StepParam::CONN_CONF, "CONN_CONF"},
    {StepParam::COLUMN_LIST, "COLUMN_LIST"},
    {StepParam::ASCENDING_LIST, "ASCENDING_LIST"},
    {StepParam::COLUMN_NAME, "COLUMN_NAME"},
    {StepParam::COLUMN_TYPE, "COLUMN_TYPE"},
    {StepParam::FROM_COLUMN_NAME, "FROM_COLUMN_NAME"},
    {StepParam::TO_COLUMN_NAME, "TO_COLUMN_NAME"},
    {StepParam::COLUMNS_DICT, "COLUMNS_DICT"},
    {StepParam::FILTER_EXPRESSION, "FILTER_EXPRESSION"},
    {StepParam::COLUMN_PREFIX, "COLUMN_PREFIX"},
    {StepParam::COLUMN_SUFFIX, "COLUMN_SUFFIX"},
    {StepParam::SPLIT_USING, "SPLIT_USING"},
    {StepParam::NUMBER_OF_SPLITS, "NUMBER_OF_SPLITS"},
    {StepParam::GROUP_BY_AGG_DICT, "GROUP_BY_AGG_DICT"},
    {StepParam::TIME_SAMPLE_DATE_COL, "TIME_SAMPLE_DATE_COL"},
    {StepParam::TIME_SAMPLE_SUMMARY_COL, "TIME_SAMPLE_SUMMARY_COL"},
    {StepParam::TIME_SAMPLE_AGG_METHOD, "TIME_SAMPLE_AGG_METHOD"},
    {StepParam::TIME_SAMPLE_FREQUENCY, "TIME_SAMPLE_FREQUENCY"},
    {StepParam::OLD_VALUE, "OLD_VALUE"},
    {StepParam::NEW_VALUE, "NEW_VALUE"},
    {StepParam::NEW_COLUMN_NAME, "NEW_COLUMN_NAME"},
    {StepParam::FORMULA_EXPRESSION, "FORMULA_EXPRESSION"},
    {StepParam::UDF_DEF_CODE_LIST, "UDF_DEF_CODE_LIST"},
    {StepParam::HANDLE_MISSING_TECHNIQUE, "HANDLE_MISSING_TECHNIQUE"},
    {StepParam::HANDLE_MISSING_CUSTOM_VALUE, "HANDLE_MISSING_CUSTOM_VALUE"},
    {StepParam::RIGHT_WS_UUID, "RIGHT_WS_UUID"},
    {StepParam::RIGHT_WS_NAME, "RIGHT_WS_NAME"},
    {StepParam::LEFT_KEY_COLUMN_NAME, "LEFT_KEY_COLUMN_NAME"},
    {StepParam::RIGHT_KEY_COLUMN_NAME, "RIGHT_KEY_COLUMN_NAME"},
    {StepParam::JOIN_TECHNIQUE, "JOIN_TECHNIQUE"},
    {StepParam::JOIN_SUFFIX_FOR_OVERLAP, "JOIN_SUFFIX_FOR_OVERLAP"},
    {StepParam::JOIN_SUMMARY_COLUMN, "JOIN_SUMMARY_COLUMN"},
    {StepParam::NODE_ENG_CONF, "NODE_ENG_CONF"},
    {StepParam::CODE_BLOCK, "CODE_BLOCK"},
    {StepParam::CODE_BLOCK_IS_ENCODED, "CODE_BLOCK_IS_ENCODED"},
    {StepParam::TABLE_NAME, "TABLE_NAME"},
    {StepParam::SNIPPET_PATH, "SNIPPET_PATH"},
    {StepParam::SNIPPET_PARAMS, "SNIPPET_PARAMS"},
    {StepParam::MODEL_CONF, "MODEL_CONF"},
    {StepParam::MODEL_CONF_FILE, "MODEL_CONF_FILE"},
    {StepParam::NODE_MODEL_MLFLOW_MODEL_URI, "NODE_MODEL_MLFLOW_MODEL_URI"},
    {StepParam::MODEL_PROBLEM_TYPE, "MODEL_PROBLEM_TYPE"},
    {StepParam::MODEL_COLUMN_LIST, "MODEL_COLUMN_LIST"},
    {StepParam::MODEL_FORECAST_HORIZON, "MODEL_FORECAST_HORIZON"},
    {StepParam::PREDICT_API_URL, "PREDICT_API_URL"},
    {StepParam::PREDICT_API_MODEL_ID, "PREDICT_API_MODEL_ID"},
    {StepParam::PREDICT_API_TOKEN, "PREDICT_API_TOKEN"},
    {StepParam::PREDICT_API_BATCH_SIZE, "PREDICT_API_BATCH_SIZE"},
    {StepParam::COMPRESSION_ALGO, "COMPRESSION_ALGO"},
};
}  // namespace

// A key with no row does not throw, so this can be called while an error message is being built:
// the value 999 gives UNKNOWN(999).
QString to_string(StepParam param) {
  return enum_text(kNames, param).value_or(QStringLiteral("UNKNOWN(%1)").arg(static_cast<int>(param)));
}

// One unknown name makes Step::from_dict reject the whole step rather than load it with a
// parameter missing.
StepParam StepParam_from_string(const QString& text) {
  if (const auto param = enum_from_text(kNames, text)) return *param;
  throw InvalidInputError(QStringLiteral("Unknown step parameter: %1").arg(text));
}

QList<StepParam> StepParam_all() { return enum_values(kNames); }

}  // namespace tavrixcore
