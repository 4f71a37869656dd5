// The static set-up of the process-wide tables (declared in app/process_entry.h).
#include "app/process_entry.h"
#include "app/process_modes.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/declarations/static_setup.h"

void run_static_setup() {
    probe_marker_files();
    // The flags are settled before any table or parameter set is built; the command line
    // ("--plm") settles them again before the instance is created.
    set_startup_flags({plm_mode, vlk_mode, low_latency_allowed, standard_mode});
    set_up_declaration_tables();
}
