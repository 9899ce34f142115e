// The part of a statement's conversion template that the data-type slots
// read: the date format of DATE literals and the mark that it was used, and
// the client character set of NCHAR literals of the client kind.
// The template belongs to the callers of the `value` slot; they fill it.
#ifndef MTC_TEMPLATE_H
#define MTC_TEMPLATE_H

#include "mtdTypes.h"

struct mtcTemplate {
  const acp_char_t* dateFormat;  // NUL-terminated format model
  acp_uint32_t dateFormatUsed;   // set to 1 when a DATE literal was read with it
  const mtlModule* nlsUse;       // client character set
};

#endif  // MTC_TEMPLATE_H
