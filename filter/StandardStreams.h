#pragma once
// Descriptors 0, 1 and 2 as a filter must find them before it opens anything.

// Puts /dev/null on each of standard input, output and error that is closed, so that no
// file the filter opens later (a saved job, a key) takes its number and receives the job
// stream or the scheduler's lines. The stand-in for input is open only for writing and
// the one for output only for reading: using them fails, and the filter reports the
// closed stream like any other read or write error. False when /dev/null cannot be opened.
bool fillClosedStandardStreams();
