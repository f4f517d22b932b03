#pragma once

// Why the Cloud Worker configuration dialog opens. Members are compared by equality only.
enum class CloudWorkerConfigTask : int {
  DEFAULT = 0,
  UPLOAD_TO_CLOUD = 1,  // choose a worker to move the worksheet's local data to
  CHANGE_DATA_SOURCE = 2,
  CHANGE_NODE = 3,
  CHANGE_ENGINE = 4,
  CHANGE_SAMPLING_SETTINGS = 5,
  VIEW_NODE_DETAILS = 6,
  LOAD_FROM_ORIGINAL_SOURCE = 7,  // choose a worker to load fresh data from a worksheet file's source
  REPLICATE = 8,
};
