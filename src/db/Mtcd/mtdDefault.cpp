// Slot functions that several modules share: the default behaviour of a
// slot, or its not-applicable answer.
#include "aceAssert.h"
#include "mtd.h"

// Every argument is ignored and *aResult is left unwritten, so a caller learns of the
// not-applicable case only from the -1 return and the recorded code.
ACI_RC mtdIsTrueNA(acp_bool_t* aResult, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  (void)aResult;
  (void)aColumn;
  (void)aRow;
  (void)aFlag;
  (void)aciSetErrorCode(mtErrIsTrueNotApplicable);
  return ACI_FAILURE;
}

// *aPrecision and *aScale are left as the caller set them; only the return value and the recorded
// code report the failure.
ACI_RC mtdGetPrecisionNA(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag, acp_sint32_t* aPrecision,
                         acp_sint32_t* aScale) {
  (void)aColumn;
  (void)aRow;
  (void)aFlag;
  (void)aPrecision;
  (void)aScale;
  (void)aciSetErrorCode(mtErrNotApplicable);
  return ACI_FAILURE;
}

// Unlike the character readers, which report a full buffer through *aResult while returning 0,
// this slot leaves *aResult and *aValueOffset untouched and fails through the return value.
ACI_RC mtdValueFromOracleDefault(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                                 acp_uint32_t aValueSize, const void* aOracleValue, acp_sint32_t aOracleLength,
                                 ACI_RC* aResult) {
  (void)aColumn;
  (void)aValue;
  (void)aValueOffset;
  (void)aValueSize;
  (void)aOracleValue;
  (void)aOracleLength;
  (void)aResult;
  (void)aciSetErrorCode(mtErrNotApplicable);
  return ACI_FAILURE;
}

// No check against aCanon's precision is made: the canonized pointer aliases the caller's image,
// so a later write through *aCanonized changes aValue.
ACI_RC mtdCanonizeDefault(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo,
                          const mtcColumn* aColumn, void* aValue, mtcEncryptInfo* aColumnInfo,
                          mtcTemplate* aTemplate) {
  (void)aCanon;
  (void)aCanonInfo;
  (void)aColumn;
  (void)aColumnInfo;
  (void)aTemplate;
  *aCanonized = aValue;
  return ACI_SUCCESS;
}

// Only aText[0] is written, so the buffer needs room for one byte; as in the other encoders, the
// return of 0 means the call ran and *aRet carries the encoding outcome.
ACI_RC mtdEncodeNA(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize, acp_uint8_t* aCompileFmt,
                   acp_uint32_t aCompileFmtLen, acp_uint8_t* aText, acp_uint32_t* aTextLen, ACI_RC* aRet) {
  (void)aColumn;
  (void)aValue;
  (void)aValueSize;
  (void)aCompileFmt;
  (void)aCompileFmtLen;
  aText[0] = '\0';
  *aTextLen = 0;
  *aRet = ACI_FAILURE;
  return ACI_SUCCESS;
}

ACI_RC mtdDecodeDefault(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueSize,
                        acp_uint8_t* aCompileFmt, acp_uint32_t aCompileFmtLen, acp_uint8_t* aText,
                        acp_uint32_t aTextLen, ACI_RC* aRet) {
  (void)aCompileFmt;
  (void)aCompileFmtLen;
  // Offset 0 makes the module's value slot place the image at the start of aValue; for the
  // character modules, whose value slot is mtdChar::sValue, the text it''s decodes to the four
  // bytes it's.
  acp_uint32_t sValueOffset = 0;
  // *aValueSize is passed by value, so it is not updated with the bytes used, and the end offset
  // left in sValueOffset is discarded.
  return aColumn->module->value(aTemplate, aColumn, aValue, &sValueOffset, *aValueSize, aText, aTextLen, aRet);
}

ACI_RC mtdCompileFmtDefault(mtcColumn* aColumn, acp_uint8_t* aCompiledFmt, acp_uint32_t* aCompiledFmtLen,
                            acp_uint8_t* aFormat, acp_uint32_t aFormatLen, ACI_RC* aRet) {
  (void)aColumn;
  (void)aCompiledFmt;
  (void)aCompiledFmtLen;
  (void)aFormat;
  (void)aFormatLen;
  *aRet = ACI_SUCCESS;
  return ACI_SUCCESS;
}

ACI_RC mtdMakeColumnInfoDefault(void* aStmt, void* aTemplate, acp_uint32_t aIdx) {
  (void)aStmt;
  (void)aTemplate;
  (void)aIdx;
  return ACI_SUCCESS;
}

acp_double_t mtdSelectivityNA(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  (void)aColumnMax;
  (void)aColumnMin;
  (void)aValueMax;
  (void)aValueMin;
  return 1.0;
}

acp_double_t mtdSelectivityDefault(void* aColumnMax, void* aColumnMin, void* aValueMax, void* aValueMin) {
  (void)aColumnMax;
  (void)aColumnMin;
  (void)aValueMax;
  (void)aValueMin;
  // A fixed one-third estimate, whatever the column or value bounds.
  return 1.0 / 3.0;
}

acp_uint32_t mtdHeaderSizeDefault() { return 0; }

acp_bool_t mtdIsNullDefault(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  (void)aColumn;
  (void)aRow;
  (void)aFlag;
  // A module with this slot treats every image as non-NULL, whatever its bytes.
  return ACP_FALSE;
}

ACI_RC mtdStoredValue2MtdValueNA(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                 acp_uint32_t aLength, const void* aValue) {
  (void)aColumnSize;
  (void)aDestValue;
  (void)aDestValueOffset;
  (void)aLength;
  (void)aValue;
  aceAssert("0", __FILE__, __LINE__);
}

acp_uint32_t mtdNullValueSizeNA() {
  (void)aciSetErrorCode(mtErrNotApplicable);
  aceAssert("0", __FILE__, __LINE__);
}

acp_uint32_t mtdHeaderSizeNA() {
  (void)aciSetErrorCode(mtErrNotApplicable);
  aceAssert("0", __FILE__, __LINE__);
}
