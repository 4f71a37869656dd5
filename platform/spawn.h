#pragma once
// Starting other programs (the URL opener, dialog tools): an argument vector handed to the
// program as it stands, never through a shell, detached from this process and reaped, so that
// neither a word of the arguments nor a finished program can touch the caller.
#include <string>
#include <vector>

// Runs argv[0] (looked up on PATH when it holds no '/') with the arguments argv[1..], in a
// process of its own session whose parent is not this process. True when the program was
// started; false for an empty vector or a program that could not be started, which is said on
// standard error once per program name.
bool spawn_detached(const std::vector<std::string>& argv);
