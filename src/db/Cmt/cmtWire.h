// Wire images of the fixed-size value records, shared by the block codec
// and the flat collection elements (both use the same byte layouts).
#ifndef CMT_WIRE_H
#define CMT_WIRE_H

#include <cstring>

#include "cmbEndian.h"
#include "cmtValue.h"

// year (2), month, day, hour, minute, second (1 each), microsecond (4),
// reserved (2): 13 bytes.
inline void cmtPutDateTime(acp_uint8_t* aTo, const cmtDateTime* aValue) {
  cmbPutU16(aTo, static_cast<acp_uint16_t>(aValue->mYear));
  aTo[2] = aValue->mMonth;
  aTo[3] = aValue->mDay;
  aTo[4] = aValue->mHour;
  aTo[5] = aValue->mMinute;
  aTo[6] = aValue->mSecond;
  cmbPutU32(aTo + 7, aValue->mMicroSecond);
  cmbPutU16(aTo + 11, static_cast<acp_uint16_t>(aValue->mReserved));
}
inline void cmtGetDateTime(const acp_uint8_t* aFrom, cmtDateTime* aValue) {
  memset(aValue, 0, sizeof(*aValue));
  aValue->mYear = static_cast<acp_sint16_t>(cmbGetU16(aFrom));
  aValue->mMonth = aFrom[2];
  aValue->mDay = aFrom[3];
  aValue->mHour = aFrom[4];
  aValue->mMinute = aFrom[5];
  aValue->mSecond = aFrom[6];
  aValue->mMicroSecond = cmbGetU32(aFrom + 7);
  aValue->mReserved = static_cast<acp_sint16_t>(cmbGetU16(aFrom + 11));
}
// second (8), microsecond (8): 16 bytes.
inline void cmtPutInterval(acp_uint8_t* aTo, const cmtInterval* aValue) {
  cmbPutU64(aTo, static_cast<acp_uint64_t>(aValue->mSecond));
  cmbPutU64(aTo + 8, static_cast<acp_uint64_t>(aValue->mMicroSecond));
}
inline void cmtGetInterval(const acp_uint8_t* aFrom, cmtInterval* aValue) {
  aValue->mSecond = static_cast<acp_sint64_t>(cmbGetU64(aFrom));
  aValue->mMicroSecond = static_cast<acp_sint64_t>(cmbGetU64(aFrom + 8));
}
// locator (8), size (4): 12 bytes.
inline void cmtPutLobLocator(acp_uint8_t* aTo, acp_uint64_t aLocatorID, acp_uint32_t aSize) {
  cmbPutU64(aTo, aLocatorID);
  cmbPutU32(aTo + 8, aSize);
}
// size, precision, scale (2), sign, then mSize (at most 17, checked by the
// caller) mantissa bytes as stored: 5 + mSize bytes.
inline void cmtPutNumeric(acp_uint8_t* aTo, const cmtNumeric* aValue) {
  aTo[0] = aValue->mSize;
  aTo[1] = aValue->mPrecision;
  cmbPutU16(aTo + 2, static_cast<acp_uint16_t>(aValue->mScale));
  aTo[4] = aValue->mSign;
  memcpy(aTo + 5, aValue->mMantissa, aValue->mSize);
}
// The caller has checked that the size byte aFrom[0] is at most 17 and that
// 5 + size bytes are present.
inline void cmtGetNumeric(const acp_uint8_t* aFrom, cmtNumeric* aValue) {
  memset(aValue, 0, sizeof(*aValue));
  aValue->mSize = aFrom[0];
  aValue->mPrecision = aFrom[1];
  aValue->mScale = static_cast<acp_sint16_t>(cmbGetU16(aFrom + 2));
  aValue->mSign = aFrom[4];
  memcpy(aValue->mMantissa, aFrom + 5, aValue->mSize);
}

#endif  // CMT_WIRE_H
