#pragma once
// SIGTERM, SIGINT and SIGHUP (a closed terminal) ask the process to quit in order, the same road as closing the window.
// The handler only counts the signal and wakes the main loop; the loop does the rest.

// Installs the handlers of SIGTERM, SIGINT and SIGHUP.
void install_quit_signal_handlers();
// Whether a quit signal has arrived since start (or since reset_quit_signals).
bool quit_signal_received();
void reset_quit_signals();
// Sleeps up to ms milliseconds; returns early when a quit signal arrives.
void main_loop_wait(int ms);
