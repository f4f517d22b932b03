#pragma once

// SIGTERM and SIGHUP (a logout, a task manager) end the application as a quit does: every event loop ends,
// the shut-down stops what the application started, and the autosaved worksheets stay for the next start.
// Call once, after the application object exists.
void quit_on_termination_signals();
