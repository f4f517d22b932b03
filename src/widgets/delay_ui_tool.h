#pragma once

// Waits while the calling thread keeps processing its events.
class DelayUITool {
 public:
  DelayUITool() = delete;

  // Processes pending events until secs have passed, at most 31 passes of up to 100 ms each; returns early
  // when the queue is quiet. Never throws.
  static void delay_ui(double secs);
};
