#pragma once

namespace zubrelt {

// Marks of a start-up for the cold-start benchmark. When the environment
// variable ZUBRELT_STARTUP_MARKS names a file, each mark appends a line
// "<name> <CLOCK_MONOTONIC in ns> <peak resident memory so far in KiB>
// <the calling thread's CPU time in ns>" to it; otherwise a mark costs one
// test of a flag. The benchmark takes the time just before it starts the
// program on the same clock, so the marks split the whole start into its
// stages, and the peak at a mark is exactly what the process needed up to it,
// whatever starts right after. The CPU time is what a loaded machine cannot
// blur: at `frame` it is the main thread's whole work to the first frame.
void MarkStartup(const char* name);

}  // namespace zubrelt
