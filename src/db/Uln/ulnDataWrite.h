// Writing texts into application buffers.
#ifndef ULN_DATA_WRITE_H
#define ULN_DATA_WRITE_H

#include "acpTypes.h"

struct ulnFnContext;

// Copies aText (aLength characters, or up to its NUL for a negative length;
// NULL: the empty text) into aBuffer of aBufferLength bytes. Without a buffer
// nothing is written, not even the length. Otherwise *aOutLength (when given)
// gets the full length; a buffer too small (0 included) gets what fits, NUL
// terminated, and the warning 01004 "String data right-truncated." is posted.
// 0, or -1 when the warning could not be recorded as one.
acp_sint32_t ulnDataWriteStringToUserBuffer(ulnFnContext* aFnContext, const acp_char_t* aText, acp_sint32_t aLength,
                                            acp_char_t* aBuffer, acp_sint32_t aBufferLength,
                                            acp_sint16_t* aOutLength);

#endif  // ULN_DATA_WRITE_H
