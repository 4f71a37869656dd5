#pragma once
// The declaration tables' part of the process start-up: sets the "C" locale for every
// category, then builds the option lists and the section-name records. The start-up code
// runs it once on the main thread before any thread or parameter set exists, after the
// marker files have been probed.
void set_up_declaration_tables();
