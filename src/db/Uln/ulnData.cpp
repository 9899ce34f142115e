// Decoding and walking wire values: see ulnConv.h.
#include <cstring>

#include "cmbEndian.h"
#include "mtcdDateValue.h"
#include "ulnConv.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnLob.h"
#include "ulnObject.h"
#include "ulnStmt.h"
#include "ulnTypes.h"

#define ULN_SOURCE "src/ul/uln/ulnData"

namespace {

constexpr acp_uint32_t kLobHeader = 17;  // u64 locator, u64 size, u8 data-follows flag

// The wire length of the value at aWire, or -1 when its length fields pass
// the aRemain bytes of the row or the type cannot be measured.
acp_sint64_t sWireLength(acp_uint32_t aMTYPE, const acp_uint8_t* aWire, acp_uint32_t aRemain) {
  // Each case measures the header and payload; a header that does not fit in aRemain leaves the
  // length at -1.
  acp_sint64_t sLength = -1;
  switch (aMTYPE) {
    case ULN_MTYPE_NULL: sLength = 1; break;
    case ULN_MTYPE_CHAR: case ULN_MTYPE_VARCHAR: case ULN_MTYPE_BYTE: case ULN_MTYPE_VARBYTE:
    case ULN_MTYPE_NCHAR: case ULN_MTYPE_NVARCHAR:
      // A u16 byte count precedes the bytes. For example, 5 bytes take 7.
      if (aRemain >= 2) sLength = static_cast<acp_sint64_t>(cmbGetU16(aWire)) + 2;
      break;
    case ULN_MTYPE_NUMERIC: case ULN_MTYPE_FLOAT:
      // One length byte precedes that many value bytes.
      if (aRemain >= 1) sLength = static_cast<acp_sint64_t>(aWire[0]) + 1;
      break;
    case ULN_MTYPE_BIT: case ULN_MTYPE_VARBIT:
      // A u32 bit count precedes the packed bits. For example, 13 bits take 2 bytes plus 4, so 6.
      if (aRemain >= 4) sLength = (static_cast<acp_sint64_t>(cmbGetU32(aWire)) + 7) / 8 + 4;
      break;
    case ULN_MTYPE_SMALLINT: sLength = 2; break;
    case ULN_MTYPE_INTEGER: case ULN_MTYPE_REAL: sLength = 4; break;
    case ULN_MTYPE_BIGINT: case ULN_MTYPE_DOUBLE: case ULN_MTYPE_TIMESTAMP: sLength = 8; break;
    case ULN_MTYPE_BINARY:
      // The u32 byte count sits in an 8-byte header.
      if (aRemain >= 4) sLength = static_cast<acp_sint64_t>(cmbGetU32(aWire)) + 8;
      break;
    case ULN_MTYPE_NIBBLE:
      // A count of 255 is a NULL of one byte. Otherwise two digits share a byte, so 5 digits take
      // 3 + 1 = 4.
      if (aRemain >= 1) sLength = aWire[0] == 255 ? 1 : (static_cast<acp_sint64_t>(aWire[0]) + 1) / 2 + 1;
      break;
    case ULN_MTYPE_INTERVAL: sLength = 16; break;
    case ULN_MTYPE_BLOB: case ULN_MTYPE_CLOB: case ULN_MTYPE_BLOB_LOCATOR: case ULN_MTYPE_CLOB_LOCATOR:
      if (aRemain >= kLobHeader) {
        // Bytes follow only a non-NULL value whose flag says so.
        const bool sFollows = aWire[16] == 1 && cmbGetU64(aWire) != 0;
        sLength = kLobHeader + (sFollows ? static_cast<acp_sint64_t>(cmbGetU32(aWire + 12)) : 0);
      }
      break;
    default:
      return -1;  // NUMBER, DATE, TIME, GEOMETRY and beyond
  }
  // A length that runs past the bytes left in the row is refused, so no later read passes the end
  // of the row.
  return sLength >= 0 && sLength <= static_cast<acp_sint64_t>(aRemain) ? sLength : -1;
}

// Row -1 makes the protocol error refer to the column alone.
acp_sint32_t sBadValue(ulnFnContext* aFnContext, ulnColumn* aColumn) {
  (void)ulnErrorExtended(aFnContext, -1, aColumn->mColumnNumber, ulnErrorCode_InvalidProtocol,
                         "ulnDataBuildColumnFromMT");
  return -1;
}

}  // namespace

// Zeroing the whole column, storage included, leaves no stale bytes, and mDataLength -1 marks the
// column NULL until it is built.
void ulnColumnInitialize(ulnColumn* aColumn, acp_uint16_t aColumnNumber, acp_uint32_t aMTYPE) {
  std::memset(aColumn, 0, sizeof(*aColumn));
  aColumn->mColumnNumber = aColumnNumber;
  aColumn->mMTYPE = static_cast<acp_uint16_t>(aMTYPE);
  aColumn->mDataLength = -1;
}

acp_sint32_t ulnDataBuildColumnFromMT(ulnFnContext* aFnContext, const acp_uint8_t* aWire, acp_uint32_t aRemain,
                                      ulnColumn* aColumn) {
  const acp_uint32_t sMTYPE = aColumn->mMTYPE;
  // DATE and TIME values must never reach this builder.
  ULN_ASSERT(sMTYPE < ULN_MTYPE_MAX && sMTYPE != ULN_MTYPE_DATE && sMTYPE != ULN_MTYPE_TIME);
  // NUMBER and GEOMETRY are reported as unhandled, with the column's MTD type as argument.
  if (sMTYPE == ULN_MTYPE_NUMBER || sMTYPE == ULN_MTYPE_GEOMETRY) {
    (void)ulnErrorExtended(aFnContext, -1, aColumn->mColumnNumber, ulnErrorCode_UnhandledServerDataType,
                           static_cast<acp_sint32_t>(ulnTypeMap_MTYPE_MTD(sMTYPE)));
    return -1;
  }
  const acp_sint64_t sWire = sWireLength(sMTYPE, aWire, aRemain);
  if (sWire < 0) {
    return sBadValue(aFnContext, aColumn);
  }
  aColumn->mMtLength = static_cast<acp_uint32_t>(sWire);
  aColumn->mPrecision = 0;
  // Fixed-size values are stored in the column's own storage; the variable-length cases below
  // point mData into aWire instead, so those columns stay valid only as long as the row bytes do.
  aColumn->mData = aColumn->mStorage;
  acp_uint8_t* sStorage = aColumn->mStorage;
  switch (sMTYPE) {
    case ULN_MTYPE_NULL:
      sStorage[0] = aWire[0];
      aColumn->mDataLength = -1;
      break;
    case ULN_MTYPE_CHAR: case ULN_MTYPE_VARCHAR: case ULN_MTYPE_NCHAR: case ULN_MTYPE_NVARCHAR:
    case ULN_MTYPE_BYTE: case ULN_MTYPE_VARBYTE: {
      const acp_uint16_t sLength = cmbGetU16(aWire);
      aColumn->mData = const_cast<acp_uint8_t*>(aWire + 2);
      // A zero length is the wire's NULL.
      aColumn->mDataLength = sLength == 0 ? -1 : sLength;
      break;
    }
    case ULN_MTYPE_NUMERIC: case ULN_MTYPE_FLOAT:
      // A length byte of 0 is NULL and leaves the storage unused.
      if (aWire[0] == 0) {
        aColumn->mDataLength = -1;
        break;
      }
      if (ulncMtNumericToCmNumeric(reinterpret_cast<cmtNumeric*>(sStorage), aWire) != 0) {
        return -1;
      }
      aColumn->mDataLength = static_cast<acp_sint32_t>(sizeof(cmtNumeric));
      break;
    case ULN_MTYPE_BIT: case ULN_MTYPE_VARBIT: {
      const acp_uint32_t sBits = cmbGetU32(aWire);
      aColumn->mPrecision = sBits;
      aColumn->mData = const_cast<acp_uint8_t*>(aWire + 4);
      // Zero bits means NULL; otherwise the data covers the bits rounded up to whole bytes.
      aColumn->mDataLength = sBits == 0 ? -1 : static_cast<acp_sint32_t>((sBits + 7) / 8);
      break;
    }
    case ULN_MTYPE_SMALLINT: {
      const acp_sint16_t sValue = static_cast<acp_sint16_t>(cmbGetU16(aWire));
      std::memcpy(sStorage, &sValue, sizeof(sValue));
      // The smallest value of each integer width is the wire's NULL, and the same rule holds for
      // INTEGER and BIGINT below.
      aColumn->mDataLength = sValue == INT16_MIN ? -1 : 2;
      break;
    }
    case ULN_MTYPE_INTEGER: {
      const acp_sint32_t sValue = static_cast<acp_sint32_t>(cmbGetU32(aWire));
      std::memcpy(sStorage, &sValue, sizeof(sValue));
      aColumn->mDataLength = sValue == INT32_MIN ? -1 : 4;
      break;
    }
    case ULN_MTYPE_BIGINT: {
      const acp_sint64_t sValue = static_cast<acp_sint64_t>(cmbGetU64(aWire));
      std::memcpy(sStorage, &sValue, sizeof(sValue));
      aColumn->mDataLength = sValue == INT64_MIN ? -1 : 8;
      break;
    }
    case ULN_MTYPE_REAL: {
      const acp_uint32_t sBits = cmbGetU32(aWire);
      std::memcpy(sStorage, &sBits, sizeof(sBits));
      // An all-ones exponent, that is an infinity or NaN pattern, is taken as NULL; DOUBLE uses
      // the same rule.
      aColumn->mDataLength = (sBits & 0x7F800000u) == 0x7F800000u ? -1 : 4;
      break;
    }
    case ULN_MTYPE_DOUBLE: {
      const acp_uint64_t sBits = cmbGetU64(aWire);
      std::memcpy(sStorage, &sBits, sizeof(sBits));
      aColumn->mDataLength = (sBits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull ? -1 : 8;
      break;
    }
    case ULN_MTYPE_BINARY: {
      const acp_uint32_t sLength = cmbGetU32(aWire);
      aColumn->mData = const_cast<acp_uint8_t*>(aWire + 8);
      aColumn->mDataLength = sLength == 0 ? -1 : static_cast<acp_sint32_t>(sLength);
      break;
    }
    case ULN_MTYPE_NIBBLE:
      // A count of 255 is NULL, matching the one-byte length in sWireLength.
      if (aWire[0] == 255) {
        aColumn->mDataLength = -1;
        break;
      }
      // mPrecision keeps the digit count, which the converters use to tell the real digits from
      // the padding in an odd-length value's last byte.
      aColumn->mPrecision = aWire[0];
      aColumn->mData = const_cast<acp_uint8_t*>(aWire + 1);
      aColumn->mDataLength = (aWire[0] + 1) / 2;
      break;
    case ULN_MTYPE_TIMESTAMP: {
      mtdDateType sDate;
      sDate.year = static_cast<acp_sint16_t>(cmbGetU16(aWire));
      sDate.monDayHour = cmbGetU16(aWire + 2);
      sDate.minSecMic = cmbGetU32(aWire + 4);
      std::memcpy(sStorage, &sDate, sizeof(sDate));
      // The value is NULL only when all three fields match mtcdDateNull.
      const bool sNull = sDate.year == mtcdDateNull.year && sDate.monDayHour == mtcdDateNull.monDayHour &&
                         sDate.minSecMic == mtcdDateNull.minSecMic;
      aColumn->mDataLength = sNull ? -1 : static_cast<acp_sint32_t>(sizeof(sDate));
      break;
    }
    case ULN_MTYPE_INTERVAL: {
      const acp_sint64_t sSecond = static_cast<acp_sint64_t>(cmbGetU64(aWire));
      const acp_sint64_t sMicro = static_cast<acp_sint64_t>(cmbGetU64(aWire + 8));
      std::memcpy(sStorage, &sSecond, 8);
      std::memcpy(sStorage + 8, &sMicro, 8);
      // Only both halves at INT64_MIN mean NULL.
      aColumn->mDataLength = sSecond == INT64_MIN && sMicro == INT64_MIN ? -1 : 16;
      break;
    }
    case ULN_MTYPE_BLOB: case ULN_MTYPE_CLOB: case ULN_MTYPE_BLOB_LOCATOR: case ULN_MTYPE_CLOB_LOCATOR: {
      // The ulnLob is built in place in mStorage, so it must fit there.
      static_assert(sizeof(ulnLob) <= ULN_COLUMN_STORAGE_SIZE, "the LOB object lives in the column's storage");
      ulnLob* sLob = reinterpret_cast<ulnLob*>(sStorage);
      if (ulnLobBuildFromWire(aFnContext, sLob, sMTYPE, aWire, aRemain) != 0) {
        return -1;
      }
      // A locator of 0 marks a NULL LOB.
      aColumn->mDataLength = sLob->mLocatorID == 0 ? -1 : static_cast<acp_sint32_t>(sizeof(ulnLob));
      break;
    }
    default:
      return sBadValue(aFnContext, aColumn);
  }
  return 0;
}

void ulnDataBuildColumnZero(ulnFnContext* aFnContext, acp_sint64_t aBookmark, ulnColumn* aColumn) {
  // Bookmark width depends on a statement attribute, so a context without a statement handle gets
  // the 4-byte form.
  ulnStmt* sStmt = aFnContext != nullptr && aFnContext->mHandle.mObj != nullptr &&
                           aFnContext->mHandle.mObj->mType == ULN_OBJ_TYPE_STMT
                       ? reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj)
                       : nullptr;
  aColumn->mData = aColumn->mStorage;  // 8-byte aligned by its declaration
  aColumn->mPrecision = 0;
  // Variable bookmarks are stored as 8-byte BIGINT; otherwise the bookmark is cut to its low 32
  // bits and stored as INTEGER.
  if (sStmt != nullptr && ulnStmtGetAttrUseBookMarks(sStmt) == SQL_UB_VARIABLE) {
    std::memcpy(aColumn->mData, &aBookmark, 8);
    aColumn->mDataLength = 8;
    aColumn->mMTYPE = ULN_MTYPE_BIGINT;
  } else {
    const acp_sint32_t sLow = static_cast<acp_sint32_t>(aBookmark);
    std::memcpy(aColumn->mData, &sLow, 4);
    aColumn->mDataLength = 4;
    aColumn->mMTYPE = ULN_MTYPE_INTEGER;
  }
}

acp_sint32_t ulnDataGetNextColumnOffset(acp_uint32_t aMTYPE, const acp_uint8_t* aWire, acp_uint32_t aRowLength,
                                        acp_uint32_t* aOffset) {
  // This check keeps aRowLength - *aOffset from wrapping below zero.
  if (*aOffset > aRowLength) {
    return -1;
  }
  // The offset moves only when the value fits in the rest of the row; on -1 it is left unchanged.
  const acp_sint64_t sLength = sWireLength(aMTYPE, aWire + *aOffset, aRowLength - *aOffset);
  if (sLength < 0) {
    return -1;
  }
  *aOffset += static_cast<acp_uint32_t>(sLength);
  return 0;
}
