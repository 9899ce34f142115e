// Own slots of the DATE module apart from the text-facing ones: size,
// NULL, hash, key orders (NULL last in both orders), byte order,
// validation, selectivity, foreign DATE bytes and stored pieces.
#include "mtcdDateSlots.h"

#include <algorithm>
#include <cstring>

#include "aciErrorMgr.h"
#include "mtcHash.h"
#include "mtcd.h"
#include "mtcdExtendedPrivate.h"
#include "mtd.h"

namespace {

// Every value of this module, stored or in a row, has this fixed size.
constexpr acp_uint32_t kDateSize = sizeof(mtdDateType);

ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

const mtdDateType* sDateOf(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return static_cast<const mtdDateType*>(mtdValueForModule(aColumn, aRow, aFlag, &mtcdDateNull));
}

// A stored piece is read byte by byte (it may be unaligned); a piece
// shorter than a date is NULL.
mtdDateType sStoredOf(const mtdValueInfo* aInfo) {
  mtdDateType date = mtcdDateNull;
  if (aInfo->value != nullptr && aInfo->length >= kDateSize) {
    memcpy(&date, aInfo->value, kDateSize);
  }
  return date;
}

// Dereferences the date that sDateOf locates in the row.
mtdDateType sMtdOf(const mtdValueInfo* aInfo) { return *sDateOf(aInfo->column, aInfo->value, aInfo->flag); }

// Ascending order with NULL after every date; descending reverses the
// order of two dates only.
acp_sint32_t sCompare(const mtdDateType& aDate1, const mtdDateType& aDate2, bool aDescending) {
  const bool null1 = mtdDateInterfaceIsNull(&aDate1) == ACP_TRUE;
  const bool null2 = mtdDateInterfaceIsNull(&aDate2) == ACP_TRUE;
  // NULL is decided before the descending negation, so NULL stays after every date in both orders,
  // and two NULLs compare equal.
  if (null2) {
    return null1 ? 0 : -1;
  }
  if (null1) {
    return 1;
  }
  acp_sint32_t order = 0;
  // Compares the signed year first, then the packed words as unsigned numbers. This gives date
  // order only while each word keeps its larger units in higher bits; the hour, for instance, sits
  // in the lowest bits of monDayHour.
  if (aDate1.year != aDate2.year) {
    order = aDate1.year < aDate2.year ? -1 : 1;
  } else if (aDate1.monDayHour != aDate2.monDayHour) {
    order = aDate1.monDayHour < aDate2.monDayHour ? -1 : 1;
  } else if (aDate1.minSecMic != aDate2.minSecMic) {
    order = aDate1.minSecMic < aDate2.minSecMic ? -1 : 1;
  }
  return aDescending ? -order : order;
}

// Days of an interval: seconds / 86400 + microseconds / 86400000000.
acp_double_t sSpanDays(const mtdIntervalType& aHigh, const mtdIntervalType& aLow) {
  acp_sint64_t seconds = aHigh.second - aLow.second;
  acp_sint64_t micros = aHigh.microsecond - aLow.microsecond;
  // Borrows a second when the microseconds go negative. For example, 10 s .2 minus 5 s .7 gives 4
  // s and 500000 µs, i.e. 4.5/86400 days.
  if (micros < 0) {
    micros += 1000000;
    seconds -= 1;
  }
  return static_cast<acp_double_t>(seconds) / 86400.0 + static_cast<acp_double_t>(micros) / 86400000000.0;
}

}  // namespace

ACI_RC mtdDateEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* /*aPrecision*/,
                       acp_sint32_t* /*aScale*/) {
  // DATE takes no length arguments, so any argument count other than zero is refused.
  if (*aArguments != 0) {
    return sFail(mtErrInvalidLength);
  }
  *aColumnSize = kDateSize;
  return ACI_SUCCESS;
}

acp_uint32_t mtdDateActualSize(const mtcColumn* /*aColumn*/, const void* /*aRow*/, acp_uint32_t /*aFlag*/) {
  return kDateSize;
}

void mtdDateNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  mtdDateType* date = static_cast<mtdDateType*>(mtdValueForModule(aColumn, aRow, aFlag, &mtcdDateNull));
  if (date != nullptr) {
    *date = mtcdDateNull;
  }
}

acp_uint32_t mtdDateHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  const mtdDateType* date = sDateOf(aColumn, aRow, aFlag);
  // The hash is built field by field: the year as 2 bytes, then month, day, hour, minute and
  // second as one byte each, then the microsecond as 4 bytes. Equal dates hash alike, and NULL
  // hashes as its own fields.
  const acp_uint8_t fields[5] = {
      static_cast<acp_uint8_t>(mtdDateInterfaceMonth(date)), static_cast<acp_uint8_t>(mtdDateInterfaceDay(date)),
      static_cast<acp_uint8_t>(mtdDateInterfaceHour(date)), static_cast<acp_uint8_t>(mtdDateInterfaceMinute(date)),
      static_cast<acp_uint8_t>(mtdDateInterfaceSecond(date))};
  const acp_uint32_t micro = mtdDateInterfaceMicroSecond(date);
  acp_uint32_t hash = mtcHash(aHash, &date->year, 2);
  for (acp_uint8_t field : fields) {
    hash = mtcHash(hash, &field, 1);
  }
  return mtcHash(hash, &micro, 4);
}

acp_bool_t mtdDateIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return mtdDateInterfaceIsNull(sDateOf(aColumn, aRow, aFlag));
}

acp_sint32_t mtdDateLogicalComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  // Logical order is the ascending key order, so NULL sorts after every date here too.
  return mtdDateMtdMtdKeyAscComp(aValueInfo1, aValueInfo2);
}
acp_sint32_t mtdDateMtdMtdKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  return sCompare(sMtdOf(aValueInfo1), sMtdOf(aValueInfo2), false);
}
acp_sint32_t mtdDateMtdMtdKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  return sCompare(sMtdOf(aValueInfo1), sMtdOf(aValueInfo2), true);
}
acp_sint32_t mtdDateStoredMtdKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  // The Stored variants read their operand from raw key bytes through sStoredOf, while the Mtd
  // operand comes from the row.
  return sCompare(sStoredOf(aValueInfo1), sMtdOf(aValueInfo2), false);
}
acp_sint32_t mtdDateStoredMtdKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  return sCompare(sStoredOf(aValueInfo1), sMtdOf(aValueInfo2), true);
}
acp_sint32_t mtdDateStoredStoredKeyAscComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  return sCompare(sStoredOf(aValueInfo1), sStoredOf(aValueInfo2), false);
}
acp_sint32_t mtdDateStoredStoredKeyDescComp(mtdValueInfo* aValueInfo1, mtdValueInfo* aValueInfo2) {
  return sCompare(sStoredOf(aValueInfo1), sStoredOf(aValueInfo2), true);
}

void mtdDateEndian(void* aValue) {
  acp_uint8_t* p = static_cast<acp_uint8_t*>(aValue);
  // Reverses each field's bytes in place: year, monDayHour, then minSecMic. Applying it twice
  // restores the value.
  std::reverse(p, p + 2);
  std::reverse(p + 2, p + 4);
  std::reverse(p + 4, p + 8);
}

ACI_RC mtdDateValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  if (aValue == nullptr) {
    return sFail(mtErrInvalidValue);
  }
  if (aValueSize != kDateSize) {
    return sFail(mtErrInvalidValueSize);
  }
  // The column is made DATE before the value is checked, so it stays set even when the value is
  // refused.
  mtcdSetColumn(aColumn, &mtcdDate, 0, 0, 0);
  mtdDateType date;
  memcpy(&date, aValue, kDateSize);
  if (mtdDateInterfaceIsNull(&date) == ACP_TRUE) {
    return ACI_SUCCESS;
  }
  const acp_uint32_t month = mtdDateInterfaceMonth(&date);
  const acp_uint32_t day = mtdDateInterfaceDay(&date);
  // Fields are checked as in the builder, including the month length; for example, 2100-02-29 is
  // refused because 2100 is common. The year itself is not range-checked.
  if (month < 1 || month > 12 || day < 1 || mtdDateInterfaceHour(&date) > 23 || mtdDateInterfaceMinute(&date) > 59 ||
      mtdDateInterfaceSecond(&date) > 59 || mtdDateInterfaceMicroSecond(&date) > 999999 ||
      day > gDaysOfMonth[mtdDateInterfaceIsLeapYear(date.year) ? 1 : 0][month]) {
    return sFail(mtErrInvalidValue);
  }
  return ACI_SUCCESS;
}

acp_double_t mtdSelectivityDate(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  const mtdDateType* columnMax = static_cast<const mtdDateType*>(aColumnMax);
  const mtdDateType* columnMin = static_cast<const mtdDateType*>(aColumnMin);
  const mtdDateType* valueMax = static_cast<const mtdDateType*>(aValueMax);
  const mtdDateType* valueMin = static_cast<const mtdDateType*>(aValueMin);
  if (mtdDateInterfaceIsNull(columnMax) == ACP_TRUE || mtdDateInterfaceIsNull(columnMin) == ACP_TRUE ||
      mtdDateInterfaceIsNull(valueMax) == ACP_TRUE || mtdDateInterfaceIsNull(valueMin) == ACP_TRUE) {
    // Any NULL bound gives the fixed estimate 1/3.
    return 1.0 / 3.0;
  }
  // Ranges that do not overlap select nothing.
  if (sCompare(*columnMin, *valueMax, false) > 0 || sCompare(*columnMax, *valueMin, false) < 0) {
    return 0.0;
  }
  // Clamps the value range to the column range, taking the later minimum and the earlier maximum.
  const mtdDateType* low = sCompare(*valueMin, *columnMin, false) > 0 ? valueMin : columnMin;
  const mtdDateType* high = sCompare(*valueMax, *columnMax, false) < 0 ? valueMax : columnMax;
  mtdIntervalType cMax, cMin, iHigh, iLow;
  // A date that the interval conversion refuses, such as any year at or below 0, gives 0.
  if (mtdDateInterfaceConvertDate2Interval(columnMax, &cMax) != ACI_SUCCESS ||
      mtdDateInterfaceConvertDate2Interval(columnMin, &cMin) != ACI_SUCCESS ||
      mtdDateInterfaceConvertDate2Interval(high, &iHigh) != ACI_SUCCESS ||
      mtdDateInterfaceConvertDate2Interval(low, &iLow) != ACI_SUCCESS) {
    return 0.0;
  }
  const acp_double_t columnSpan = sSpanDays(cMax, cMin);
  if (columnSpan <= 0.0) {
    return 1.0 / 3.0;
  }
  const acp_double_t boundSpan = sSpanDays(iHigh, iLow);
  if (boundSpan <= 0.0) {
    return 0.0;
  }
  // The overlap's share of the column span, capped at 1. For example, a 10-day column with a 2-day
  // overlap gives 0.2.
  const acp_double_t result = boundSpan / columnSpan;
  return result > 1.0 ? 1.0 : result;
}

ACI_RC mtdDateValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                              const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult) {
  // Rounds the offset up to a multiple of 4 (5 becomes 8). This is done in 64 bits so that neither
  // +3 nor offset+size wraps.
  const acp_uint64_t offset = (static_cast<acp_uint64_t>(*aValueOffset) + 3) & ~3ULL;
  // Lack of room is reported through *aResult with a successful return, not through an error code.
  if (offset + kDateSize > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdDateType* date = reinterpret_cast<mtdDateType*>(static_cast<acp_uint8_t*>(aValue) + offset);
  // A negative length stands for NULL.
  if (aOracleLength < 0) {
    *date = mtcdDateNull;
  } else {
    if (aOracleLength != 7) {
      return sFail(mtErrInvalidLength);
    }
    const acp_uint8_t* b = static_cast<const acp_uint8_t*>(aOracleValue);
    // Two bytes make the year, e.g. 120 and 124 give 12000+124-10100 = 2024. The time bytes are
    // stored one higher; a 0 byte wraps to 255 after -1 and is refused by the builder.
    const acp_sint32_t year = b[0] * 100 + b[1] - 10100;
    if (mtdDateInterfaceMakeDate(date, static_cast<acp_sint16_t>(year), b[2], b[3], static_cast<acp_uint8_t>(b[4] - 1),
                                 static_cast<acp_uint8_t>(b[5] - 1), static_cast<acp_uint8_t>(b[6] - 1),
                                 0) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  if (mtdDateValidate(aColumn, date, kDateSize) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // Records where the date sits in aValue and advances the offset past it for the next column.
  aColumn->offset = static_cast<acp_uint32_t>(offset);
  aColumn->size = kDateSize;
  *aValueOffset = static_cast<acp_uint32_t>(offset + aColumn->size);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

ACI_RC mtdDateStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t /*aDestValueOffset*/,
                                   acp_uint32_t aLength, const void* aValue) {
  // An empty stored value is NULL.
  if (aLength == 0) {
    *static_cast<mtdDateType*>(aDestValue) = mtcdDateNull;
    return ACI_SUCCESS;
  }
  // The stored length must equal both the column size and the date size.
  if (aLength != aColumnSize || aLength != kDateSize) {
    return sFail(mtErrInvalidStoredValue);
  }
  memcpy(aDestValue, aValue, kDateSize);
  return ACI_SUCCESS;
}

acp_uint32_t mtdDateNullValueSize() { return kDateSize; }
