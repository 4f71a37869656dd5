#include "settings/declarations/static_setup.h"

#include <clocale>

#include "settings/declarations/option_lists.h"
#include "settings/declarations/section_names.h"

void set_up_declaration_tables() {
    // From here on the C library formats and parses numbers with a point, whatever the
    // environment asks for.
    std::setlocale(LC_ALL, "C");
    build_option_lists();
    build_section_names();
}
