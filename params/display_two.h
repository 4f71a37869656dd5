#pragma once
// The two-channel meter (declared with the other meters).
#include "params/p_meter.h"
