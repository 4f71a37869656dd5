#include "dsp/filters/output_filter.h"

OutputFilter::OutputFilter(int o, int opt) : order(o), option(opt) {}
