// The text-facing slots of the DATE module (placed in its record).
#ifndef MTCD_DATE_FORMAT_SLOTS_H
#define MTCD_DATE_FORMAT_SLOTS_H

#include "mtcdDateFormat.h"

// A literal read with the template's dateFormat at the offset rounded up to
// 4; an empty literal is NULL; no room for 8 bytes: *aResult -1, return 0.
ACI_RC mtdDateValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                    acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult);
// To-char with the format model in aCompileFmt; NULL gives the empty text.
ACI_RC mtdDateEncode(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize, acp_uint8_t* aCompileFmt,
                     acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen, ACI_RC* aRet);
// Format model to directives (256-byte buffer, NUL-terminated); no room:
// length 0, *aRet -1, return 0.
ACI_RC mtdDateCompileFmt(mtcColumn* aColumn, acp_uint8_t* aCompiledFmt, acp_uint32_t* aCompiledFmtLen,
                         acp_uint8_t* aFormat, acp_uint32_t aFormatLen, ACI_RC* aRet);
// Text read with directives into a cleared date.
ACI_RC mtdDateDecode(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueSize,
                     acp_uint8_t* aCompileFmt, acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t aTextLen,
                     ACI_RC* aRet);

#endif  // MTCD_DATE_FORMAT_SLOTS_H
