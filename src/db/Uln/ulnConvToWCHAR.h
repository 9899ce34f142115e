// Fetch conversions into wide character buffers (SQL_C_WCHAR: UTF-16 in
// host order, lengths in bytes). The twins of ulnConvToCHAR.h with these
// differences: the terminator is a 16-bit NUL; text goes to the
// connection's UTF-16 module (an odd mBufferSize is made even and stored
// back); NUMERIC, DATE and INTERVAL pieces count UTF-16 units; the
// hexadecimal dumps write two 16-bit digits per byte; BINARY and GEOMETRY
// values are refused with HY003 (argument -8) without row and column.
#ifndef ULN_CONV_TO_WCHAR_H
#define ULN_CONV_TO_WCHAR_H

#include "ulnConvToCHAR.h"

ULNC_CONVERTER(ulncCHAR_WCHAR);
ULNC_CONVERTER(ulncVARCHAR_WCHAR);
ULNC_CONVERTER(ulncNCHAR_WCHAR);
ULNC_CONVERTER(ulncNVARCHAR_WCHAR);
ULNC_CONVERTER(ulncSMALLINT_WCHAR);
ULNC_CONVERTER(ulncINTEGER_WCHAR);
ULNC_CONVERTER(ulncBIGINT_WCHAR);
ULNC_CONVERTER(ulncREAL_WCHAR);
ULNC_CONVERTER(ulncDOUBLE_WCHAR);
ULNC_CONVERTER(ulncNUMERIC_WCHAR);
ULNC_CONVERTER(ulncBIT_WCHAR);
ULNC_CONVERTER(ulncVARBIT_WCHAR);
ULNC_CONVERTER(ulncNIBBLE_WCHAR);
ULNC_CONVERTER(ulncBYTE_WCHAR);
ULNC_CONVERTER(ulncBINARY_WCHAR);
ULNC_CONVERTER(ulncDATE_WCHAR);
ULNC_CONVERTER(ulncINTERVAL_WCHAR);

#endif  // ULN_CONV_TO_WCHAR_H
