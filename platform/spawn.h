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

// Runs argv[0] (looked up on PATH when it holds no '/') with the arguments argv[1..], no shell,
// its standard input /dev/null, and waits for it; what it wrote on standard output goes to
// output. Its exit status, or -1 when it could not be started or did not exit normally (an exit
// status of 127, the program not found, is also said on standard error once per program name).
int spawn_and_read(const std::vector<std::string>& argv, std::string& output);
