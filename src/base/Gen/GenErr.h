// Failure texts of the generic containers.
//
// Every container, the arena, the pool and the trie report a failure by
// formatting one line into errorData.string (from its start) and returning
// null, 0 or uFalse; they never log. These helpers do the formatting safely:
// the text is built in a scratch buffer first, so an argument may be the
// current error text itself, and it is always cut to fit the record.
#ifndef GENERR_H
#define GENERR_H

#include "UType.h"

// Replaces the error text.
void genErrSet(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Appends to the error text (cut at the end of the record).
void genErrAppend(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#endif  // GENERR_H
