// The scanner of one to-char or to-date call, shared by both directions.
#ifndef MTCD_DATE_FORMAT_PRIVATE_H
#define MTCD_DATE_FORMAT_PRIVATE_H

#include <memory>

#include "mtcdDateFormat.h"
#include "mtcddl.h"

// Scans a private copy of the format, so that the position of an element
// in the caller's format is known; released when it goes out of scope.
struct mtcdDateScanner {
  mtddlscan_t mScanner = nullptr;
  std::unique_ptr<acp_char_t[]> mCopy;
  const acp_uint8_t* mFormat = nullptr;
  acp_uint32_t mLength = 0;
  ~mtcdDateScanner();
};

// mtErrDateFormatScannerInit with aCaller and "Lex init failed".
ACI_RC mtcdDateScannerOpen(mtcdDateScanner* aScanner, const acp_uint8_t* aFormat, acp_uint32_t aLength,
                           const acp_char_t* aCaller);
// mtErrInvalidDateFormat with the rest of the format from the last element.
ACI_RC mtcdDateScannerRefuse(const mtcdDateScanner* aScanner);

#endif  // MTCD_DATE_FORMAT_PRIVATE_H
