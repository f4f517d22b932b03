#pragma once

// What the explorer is opened for.
enum class Explore2Mode : int {
  LOAD = 1,
  SAVE = 2,
  SELECT_PATH = 3,
  SELECT_MODEL = 4,
  SELECT_MODEL_PATH = 5,
};
