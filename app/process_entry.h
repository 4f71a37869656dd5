#pragma once
// The process entry: command line, start of the single instance, the 250 ms main loop and the
// orderly shut-down.
class Orlavex;
class DuplicateApplicationDetector;

class CvostrelApp {
public:
    // Returns 0 after an orderly shut-down. "--version" ends the process from inside.
    static int InitInstanceInternal(int argc, char** argv);
};

// The one application object of the process, built before the entry runs.
Orlavex& the_application();
DuplicateApplicationDetector& duplicate_detector();

// The static set-up of the process-wide tables, run once before main: probes the marker
// files (so the start-up flags are settled first), then sets the "C" locale and builds the
// option lists and section-name records.
void run_static_setup();
