#pragma once
// The application object; the sound I/O includes it under this name.
#include "app/application.h"
