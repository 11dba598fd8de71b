#pragma once

namespace zubrelt {

// Marks of a start-up for the cold-start benchmark. When the environment
// variable ZUBRELT_STARTUP_MARKS names a file, each mark appends a line
// "<name> <CLOCK_MONOTONIC in ns>" to it; otherwise a mark costs one test of
// a flag. The benchmark takes the time just before it starts the program on
// the same clock, so the marks split the whole start into its stages.
void MarkStartup(const char* name);

}  // namespace zubrelt
