/*
 * Gathers the fixed names, limits and algorithm lists of the core in one class that holds no
 * changing state. The literals are inline, so the whole program shares one object of each however
 * many files include this header. Folder paths are functions instead, because they depend on the
 * environment and have to wait for CorePaths to resolve the home folder.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace tavrixcore {

// Constants of the core. Paths below the home folder are functions, resolved once on first use.
class CoreDef {
 public:
  inline static const QString APP_FILE_TYPE = QStringLiteral(".tvxw");
  // Set by dynamic initialisation in core_def.cpp. A static initialiser in another source file may
  // run before that and would read false, so test it only once main has started.
  static const bool DEBUG;  // TAVRIX_DEBUG=1

  // The first call of any of these path functions also makes CorePaths create the configuration
  // folder with its temp and logs folders. TAVRIX_HOME therefore has to be set before that call; a
  // later change is not seen.
  static QString WORKING_DIR();
  static QString CONFIG_HOME();
  static QString TEMP_FOLDER();
  static QString AUTOSAVE_PATH();
  static QString CONTACT_US_PAGE_URL();  // file:// URL of CONFIG_HOME/docs/contact.html

  inline static const QString NODE_HOME_PATH = QStringLiteral("/home/ubuntu");
  // CorePaths spells this folder name in a literal of its own, so the two must be changed
  // together.
  inline static const QString CONFIG_DIR = QStringLiteral(".tavrix");
  inline static const QString DATA_PROFILE_DIR = QStringLiteral("profiles");
  inline static const QString UPLOAD_FOLDER_IN_NODE = QStringLiteral("/home/ubuntu/uploads");
  // One less than the 1,048,576 rows an Excel sheet can hold, which leaves one row free, for
  // instance for a header.
  static constexpr int MAX_EXCEL_ROWS = 1048575;
  // On a scale of 0 to 100, not a fraction: 10.0 is ten percent.
  static constexpr double LOW_DISK_WARNING_LEVEL_PERCENTAGE = 10.0;
  static constexpr double LOW_MEMORY_WARNING_LEVEL_PERCENTAGE = 10.0;
  static constexpr int STARTING_NODE_INITIAL_SLEEP_SEC = 3;
  static constexpr int STARTING_LOCAL_CONTAINER_NODE_INITIAL_SLEEP_SEC = 2;
  static constexpr int RESTARTING_LOCAL_CONTAINER_NODE_INITIAL_SLEEP_SEC = 2;
  inline static const QString SAAS_SERVICE_URL = QStringLiteral("http://localhost:47810");
  inline static const QString SAAS_SERVICE_PREVIEW_URL = QStringLiteral("http://localhost:47811");

  inline static const QString MODELS_DIR = QStringLiteral("models");
  inline static const QString MODEL_CONF_JSON_FILE_NAME = QStringLiteral("model.json");
  inline static const QString MODEL_NOTEBOOK_NAME = QStringLiteral("model.ipynb");
  inline static const QString MODEL_EXPERIMENT_DIR = QStringLiteral("experiment");
  inline static const QString MODEL_LOG_FILE = QStringLiteral("build.log");
  inline static const QString XL_MODEL_FILE_NAME = QStringLiteral("excel_model.xlsx");
  inline static const QString MODEL_STATE_COMPLETED = QStringLiteral("completed");
  inline static const QString MODEL_STATE_ABORTED = QStringLiteral("aborted");
  // In the folder of a model build that was aborted.
  inline static const QString MODEL_ABORTED_MARKER = QStringLiteral("ABORTED");
  // State texts are lower case and the marker above is upper case, so "ABORTED" and "aborted" are
  // not interchangeable in a case-sensitive comparison.
  inline static const QString MODEL_STATE_CREATED = QStringLiteral("created");
  inline static const QString MODEL_STATE_RUNNING = QStringLiteral("running");
  inline static const QString MODEL_STATE_FAILED = QStringLiteral("failed");
  static constexpr int MODEL_BUILD_DEFAULT_NUM_CLUSTERS = 4;
  static constexpr int MODEL_BUILD_TIME_SERIES_FORECAST_HORIZON_DEFAULT_VALUE = 12;

  // Each entry is "<code> -<long name>"; the code is the text before the first " -".
  inline static const QStringList MODEL_CLASSIFICATION_ALGO_LIST = {
      QStringLiteral("lr -Logistic Regression"), QStringLiteral("rf -Random Forest Classifier"),
      QStringLiteral("dt -Decision Tree Classifier"), QStringLiteral("knn -K Neighbors Classifier"),
      QStringLiteral("nb -Gaussian Naive Bayes")};
  // A code is unique only within its own list: "lr" is linear regression here but logistic
  // regression in the classification list, and "rf", "dt" and "knn" also occur in both. Keep the
  // model type with the code when looking one up.
  inline static const QStringList MODEL_REGRESSION_ALGO_LIST = {
      QStringLiteral("lr -Linear Regression"), QStringLiteral("ridge -Ridge Regression"),
      QStringLiteral("rf -Random Forest Regressor"), QStringLiteral("dt -Decision Tree Regressor"),
      QStringLiteral("knn -K Neighbors Regressor")};
  inline static const QStringList MODEL_TIME_SERIES_ALGO_LIST = {
      QStringLiteral("naive -Naive Forecaster"), QStringLiteral("snaive -Seasonal Naive Forecaster"),
      QStringLiteral("trend -Linear Trend Forecaster"), QStringLiteral("reg -Regression Forecaster")};
  inline static const QStringList MODEL_ANOMALY_DETECTION_ALGO_LIST = {QStringLiteral("iforest -Isolation Forest"),
                                                                       QStringLiteral("lof -Local Outlier Factor")};
  // The hyphen inside a long name does no harm, since the cut is at the first space and hyphen:
  // "kmeans -K-Means Clustering" gives "kmeans".
  inline static const QStringList MODEL_CLUSTERING_ALGO_LIST = {QStringLiteral("kmeans -K-Means Clustering"),
                                                                QStringLiteral("agglo -Agglomerative Clustering")};

  static constexpr int DEFAULT_BATCH_SIZE = 1000;
  static constexpr int DO_NOT_COMPRESS_IF_ROW_COUNT_LESS_THAN = 10000;
  inline static const QString TEST_SNIPPET_FUNC_NAME = QStringLiteral("test_snippet");

  static constexpr int DEFAULT_SAMPLE_SIZE_APP = 100000;
  static constexpr int PREVIEW_ROWS = 1000;
  // 1 MiB (1024 * 1024), held as qint64 like Qt's file sizes.
  static constexpr qint64 PREVIEW_MAX_BYTES = 1048576;
  // Entries are lower case and include the dot. QStringList::contains is case-sensitive by
  // default, so a suffix such as ".CSV" has to be lowered before it is looked up.
  inline static const QStringList APP_READABLE_EXTENSIONS = {
      QStringLiteral(".csv"),  QStringLiteral(".tsv"),   QStringLiteral(".txt"),    QStringLiteral(".part"),
      QStringLiteral(".json"), QStringLiteral(".jsonl"), QStringLiteral(".ndjson"), QStringLiteral(".parquet"),
      QStringLiteral(".xlsx"), QStringLiteral(".tvxw")};
  inline static const QString WORKER_IMAGE_REPOSITORY = QStringLiteral("tavrix/tavrix");
  inline static const QString APP_VERSION_FOR_WORKERS = QStringLiteral("24.1.0");
};

}  // namespace tavrixcore
