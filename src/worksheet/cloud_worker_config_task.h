#pragma once

// Why the Cloud Worker configuration dialog opens.
enum class CloudWorkerConfigTask : int {
  UPLOAD_TO_CLOUD = 1,  // choose a worker to move the worksheet's local data to
};
