#pragma once
// Two answers PAPPL 1.3.1 (Debian 12) gets wrong, mended as they are made:
// - a job held until a time (job-hold-until) carries no job-state-reasons at all, since
//   PAPPL words every reason of a job but job-hold-until-specified;
// - over a loopback connection a printer lists one printer-uri-supported (ipp) but two
//   uri-security-supported, which IPP pairs with it value by value.
// PAPPL builds both in library-internal functions that it calls through the dynamic
// linker, so the program defines functions of the same names, which call PAPPL's and
// then mend what it added.

#include <cups/ipp.h>

// Finds PAPPL's functions; false (and the answers stay as PAPPL makes them) where the
// library has none to wrap.
bool repairIppAnswers();

// The mends, each on the last group of attributes of an answer (one answer may hold many
// jobs or printers, one group each).
void addHoldReasonIfMissing(ipp_t* answer, ipp_tag_t group);
void pairUriSecurityWithUris(ipp_t* answer);
