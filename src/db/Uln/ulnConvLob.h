// Fetch conversions of BLOB and CLOB columns (and their locator columns)
// into the application's buffers: hexadecimal text of a BLOB
// (ulncBLOB_CHAR, ulncBLOB_WCHAR), text of a CLOB converted from the
// database character set (ulncCLOB_CHAR, ulncCLOB_WCHAR; SQL_NO_TOTAL while
// more remains), the bytes of either (ulncBLOB_BINARY, ulncCLOB_BINARY), the
// 8-byte locator (ulncBLOB_LOCATOR, ulncCLOB_LOCATOR) and the whole value
// written into the file named by the buffer with the row's file option
// (ulncBLOB_FILE, ulncCLOB_FILE). Each reads through the LOB operations,
// from the bytes that came with the row when it has them, else from the
// server over the connection's protocol context; diagnostics as the
// converter contract of ulnConv.h says.
#ifndef ULN_CONV_LOB_H
#define ULN_CONV_LOB_H

#include "ulnConvFixed.h"

ULNC_CONVERTER(ulncBLOB_CHAR);
ULNC_CONVERTER(ulncCLOB_CHAR);
ULNC_CONVERTER(ulncBLOB_WCHAR);
ULNC_CONVERTER(ulncCLOB_WCHAR);
ULNC_CONVERTER(ulncBLOB_BINARY);
ULNC_CONVERTER(ulncCLOB_BINARY);
ULNC_CONVERTER(ulncBLOB_LOCATOR);
ULNC_CONVERTER(ulncCLOB_LOCATOR);
ULNC_CONVERTER(ulncBLOB_FILE);
ULNC_CONVERTER(ulncCLOB_FILE);

#endif  // ULN_CONV_LOB_H
