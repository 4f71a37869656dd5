/*
 * Raises the running flag at construction and clears it at destruction.
 */
#include "engine/framework.h"

Framework::Framework() { running = true; }

Framework::~Framework() { Stop(); }

void Framework::Stop() { running = false; }
