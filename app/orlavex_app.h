#pragma once
// The application object under the name the sound I/O's tests and benchmarks include.
#include "app/application.h"
