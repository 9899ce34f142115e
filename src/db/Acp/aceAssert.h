// Assertions of the database client: every internal consistency check of
// the client (data types, CLI, embedded SQL, communication) ends here when
// it fails. A failed assertion is a programming error: it is reported once
// and the process aborts; there is no way to continue. Input from the
// server or from a user's value must never reach an assertion.
//
// Checks are always compiled in (also in release builds).
#ifndef ACE_ASSERT_H
#define ACE_ASSERT_H

#include "acpTypes.h"

// Handler called once, with the failed expression, the source path and the
// line, before the process aborts.
typedef void (*aceAssertCallback)(const acp_char_t* aExpr, const acp_char_t* aFile,
                                  acp_sint32_t aLine);

// Registers the handler of the first assertion failure (null removes it).
void aceSetAssertCallback(aceAssertCallback aCallback);

// Handles a failed check and never returns:
// - On the first failure the registered handler runs (unless one is already
//   running); without a handler "%s:%d: Assertion failed: %s\n" (path, line,
//   expression) goes to standard error.
// - A second failure (from inside the handler, or a crash that followed)
//   switches off the crash handler of acpSignal, prints the same line and
//   aborts without calling the handler again.
// The process then aborts (SIGABRT).
[[noreturn]] void aceAssert(const acp_char_t* aExpr, const acp_char_t* aFile, acp_sint32_t aLine);

// The check form used throughout the client; the expression text is the
// source text of the condition.
#define ACE_ASSERT(aExpr)                         \
  do {                                            \
    if (!(aExpr)) {                               \
      aceAssert(#aExpr, __FILE__, __LINE__);      \
    }                                             \
  } while (0)

#endif  // ACE_ASSERT_H
