#pragma once

#include <QString>
#include <QtGlobal>

#include "tavrixcore/core_def/core_def.h"

// The application's named constants. The folder paths and the build date are functions that resolve once,
// on first use; every other value is a compile-time constant.
class AppDef {
 public:
  AppDef() = delete;

  // Version, build and folders.
  inline static const QString APP_VERSION = QStringLiteral("24.1.0");
  static const QString& BUILD_DATE();  // "YYYY-MM-DD HH:MM", set by the build
  static constexpr const QString& CONFIG_DIR = tavrixcore::CoreDef::CONFIG_DIR;
  static const QString& SYSTEM_SNIPPET_PATH();
  static const QString& USER_SNIPPET_PATH();
  static const QString& NEW_SNIPPET_TEMPLATE_PATH();

  // Switches.
  static constexpr bool TRACE_MEMORY = false;

  // Main window, tabs and views.
  static constexpr int MAIN_WIN_DEF_WIDTH = 1456;
  static constexpr int MAIN_WIN_DEF_HEIGHT = 791;
  static constexpr int MAX_OPEN_WS = 100;
  inline static const QString TAB_WIDGET_NAME_PREFIX = QStringLiteral("tabwidget_");
  static constexpr int TAB_ID_EXPLORE = 0;
  static constexpr int TAB_ID_CLOUD = 1;
  inline static const QString HELP_TAB_NAME = QStringLiteral("Docs");
  inline static const QString TUTORIAL_TAB_NAME = QStringLiteral("Tutorial");
  static constexpr int TBL_VIEW_FONT_SIZE_INCREMENT = 0;
  static constexpr int TBL_VIEW_VERTICAL_HEADER_INCREMENT = 10;
  static constexpr double DATASHEET_TAB_LEFT_SECTION_SCREEN_PERCENT = 0.75;
  static constexpr qint64 APP_LOG_TO_VIEW_MAX_BYTES = 25600;

  // Status bar.
  static constexpr int STATUS_DISPLAY_LETTER_PER_MSEC = 90;
  static constexpr int STATUS_DISPLAY_MAX_TIMEOUT_MSEC = 10000;

  // Worksheet limits and prompts.
  static constexpr qint64 COPY_ROWS_ASK_IF_BIGGER = 100000;
  static constexpr int ROWS_TO_DISPLAY_UP_AND_DOWN_ON_COLUMN_CLICK = 100;
  static constexpr int ASK_USER_TO_ONE_HOT_IF_UNIQUE_VALUE_MORE_THAN = 50;
  static constexpr int MAX_UNIQUE_VALUES_TO_GET = 50000;
  static constexpr qint64 MAX_RECOMMENDED_ROWS_TO_SAVE = 50000;
  static constexpr int EXCEL_EXPORT_DEFAULT_SAMPLE_COUNT = 1000;

  // Charts.
  inline static const QString GRAPH_HIST = QStringLiteral("Histogram");
  inline static const QString GRAPH_BOXPLOT = QStringLiteral("Boxplot");
  inline static const QString GRAPH_PLOT = QStringLiteral("Plot");
  inline static const QString GRAPH_BAR = QStringLiteral("Bar");
  inline static const QString GRAPH_BARH = QStringLiteral("Horizontal Bar");
  inline static const QString GRAPH_SCATTER = QStringLiteral("Scatter Plot");
  static constexpr double GRAPH_HIST_R_WIDTH = 0.7;
  inline static const QString GRAPH_SCATTER_SIZE_LOC = QStringLiteral("lower right");
  inline static const QString GRAPH_SCATTER_COLOR_LOC = QStringLiteral("upper left");
  static constexpr double GRAPH_MULTI_LAYER_ALPHA = 0.9;
  static constexpr int GRAPH_FIG_SIZE_WIDTH = 8;
  static constexpr int GRAPH_FIG_SIZE_HEIGHT = 6;
  static constexpr int GRAPH_MATPLOTLIB_CHUNK_SIZE = 5000;

  // Column mini histogram.
  static constexpr int M_HIST_MAX_WIDTH = 200;
  static constexpr int M_HIST_MIN_WIDTH = 50;
  static constexpr int M_HIST_WITH_LABELS_MAX_WIDTH = 300;
  static constexpr int M_HIST_MIN_MAX_HEIGHT = 52;
  static constexpr int M_HIST_TOOL_TIP_DURATION = 60000;

  // Formulas and SQL.
  static constexpr int MAX_CHAR_LEN_FOR_GENERATED_FORMULA_NAME = 50;
  inline static const QString FORMULA_MISSING_PARAM_PLACEHOLDER = QStringLiteral("___");
  static constexpr int SQL_DEFAULT_MAX_COLS_TO_ADD = 50;
  static constexpr int SQL_DEFAULT_COLS_PER_LINE = 5;

  // Cloud Workers.
  inline static const QString CLOUD_INSTANCE_DEFAULT_NAME_PREFIX = QStringLiteral("Worker-");
  static constexpr int CLOUD_NODES_TAB_COLUMN_PADDING_PERCENT = 10;
  static constexpr int CLOUD_NODES_TAB_COLUMN_MAX_PADDING = 20;
  static constexpr int WARN_IF_NODE_HAS_LESS_WORKERS_THAN = 3;
  static constexpr int CHECK_NEW_NODE_VERSION_DAYS = 1;

  // Background-job timings and reminders.
  static constexpr int SLEEP_TO_RECHECK_NODE_WS_IS_NOT_BUSY_MSEC = 1000;
  static constexpr int SLEEP_TO_DISPLAY_TAB_IS_BUSY_SEC = 2;
  static constexpr int SLEEP_TO_RECHECK_PROFILE = 3;
  static constexpr int CHECK_IF_MODEL_COMPLETED_SEC = 2;
  static constexpr int MODEL_DETAILS_DIALOG_REFRESH_INTERVAL_MSEC = 1000;
  static constexpr int ASK_TO_SHOW_TUTORIALS_IN_DAYS = 120;

  // Models.
  static constexpr qint64 RECOMMENDED_TRAINING_SIZE = 100000;
  static constexpr qint64 RECOMMENDED_EXCEL_ROWS_TO_EXPORT_IN_MODEL = 100;
  static constexpr int MAX_SUBSEQUENT_WEBS_ERRORS_ACCEPTED = 10;
  static constexpr qint64 WARN_FOR_LOW_RAM_MODEL_AMI = 4294967296LL;
  static constexpr qint64 WARN_FOR_LOW_RAM_MODEL_CONTAINER = 1073741824LL;
  inline static const QString CLOUD_WORKER_INTERNAL_EXP_SVC = QStringLiteral("CLOUD_WORKER_INTERNAL_EXP_SVC");

  // Not read elsewhere.
  static constexpr bool WARN_WHILE_GUI_CLOSING = true;
  static constexpr double DONT_PREVIEW_IF_LOAD_TIME_LESS_THAN_SECS = 0.5;
  static constexpr int NAVIGATE_BOX_MIN_HEIGHT = 200;
};
