#pragma once

// Why the Cloud Worker configuration dialog opens.
enum class CloudWorkerConfigTask : int {
  UPLOAD_TO_CLOUD = 1,            // choose a worker to move the worksheet's local data to
  LOAD_FROM_ORIGINAL_SOURCE = 7,  // choose a worker to load fresh data from a worksheet file's source
};
