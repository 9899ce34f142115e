// Own slots of ECHAR and EVARCHAR: the two types differ only in what makes
// a value null, how a literal's comparison code is taken and the padding
// of canonize (ECHAR pads to its precision).
#include <cstring>

#include "aceAssert.h"
#include "aciErrorMgr.h"
#include "mtcHash.h"
#include "mtcd.h"
#include "mtcdExtendedPrivate.h"
#include "mtd.h"

namespace {

// Bytes of the two 16-bit lengths before every image; the NullValueSize and HeaderSize slots
// report the same 4.
constexpr acp_uint32_t kHeader = 4;

// Comparison code and first part of an in-memory image.
struct Parts {
  const acp_uint8_t* mFirst;
  acp_uint32_t mFirstLength;
  const acp_uint8_t* mCode;
  acp_uint32_t mCodeLength;
};

// The lengths are used as they stand, in host order; the comparison code begins right after the
// first part, e.g. lengths 3 and 2 give code bytes mValue[3..4].
Parts partsOf(const void* aImage) {
  const mtdEcharType* v = static_cast<const mtdEcharType*>(aImage);
  return {v->mValue, v->mCipherLength, v->mValue + v->mCipherLength, v->mEccLength};
}

// The comparison code of a stored piece, every read inside the piece.
mtcdBytes storedCode(const mtdValueInfo* aInfo) {
  const acp_uint8_t* p = static_cast<const acp_uint8_t*>(aInfo->value);
  acp_uint64_t sLength = aInfo->length;
  if (p == nullptr || sLength < kHeader) {
    return {nullptr, 0};  // shorter than its header: null
  }
  // A stored piece may be unaligned and keeps its lengths low byte first, so each length is
  // assembled from two bytes instead of read as a u16.
  acp_uint64_t sCipher = static_cast<acp_uint64_t>(p[0] | p[1] << 8);
  acp_uint64_t sEcc = static_cast<acp_uint64_t>(p[2] | p[3] << 8);
  acp_uint64_t sStart = kHeader + sCipher;
  // A piece holding its header and first part but no code byte yields an empty code, the same as a
  // null; e.g. length 4 with cipher length 0 gives start 4, which is not below 4.
  if (sStart >= sLength) {
    return {nullptr, 0};
  }
  // The claimed code length is cut to what the piece holds: piece length 10, cipher length 3,
  // start 7, a claimed 5 becomes 3.
  if (sEcc > sLength - sStart) {
    sEcc = sLength - sStart;
  }
  return {p + sStart, static_cast<acp_uint32_t>(sEcc)};
}

mtcdBytes memoryCode(const mtdModule& aModule, const mtdValueInfo* aInfo) {
  // The image is resolved through mtdValueForModule with the module's NULL image, then only its
  // comparison code is kept.
  Parts s = partsOf(mtdValueForModule(aInfo->column, aInfo->value, aInfo->flag, aModule.staticNull));
  return {s.mCode, s.mCodeLength};
}

acp_sint32_t compare(const mtdModule& aModule, mtdKeyCompareKind aKind, bool aDescending, mtdValueInfo* a1,
                     mtdValueInfo* a2) {
  // Only MTDVAL_MTDVAL reads the first side from memory; for the two other kinds the first side is
  // a stored piece.
  mtcdBytes s1 = aKind == MTD_COMPARE_MTDVAL_MTDVAL ? memoryCode(aModule, a1) : storedCode(a1);
  // The second side is stored only for STOREDVAL_STOREDVAL; STOREDVAL_MTDVAL compares a stored
  // first side with an in-memory second.
  mtcdBytes s2 = aKind == MTD_COMPARE_STOREDVAL_STOREDVAL ? storedCode(a2) : memoryCode(aModule, a2);
  // Byte order, the direction and where empty codes sort are all decided by mtcdCompareBytes.
  return mtcdCompareBytes(s1, s2, aDescending);
}

// A column counts as encrypted when its policy name is not empty.
bool isPolicy(const mtcColumn* aColumn) { return aColumn->policy[0] != '\0'; }

// The policy name is cleared so a literal's column never counts as encrypted; encPrecision holds
// the image bytes after the header.
void setColumn(mtcColumn* aColumn, const mtdModule* aModule, acp_sint32_t aPrecision, acp_uint32_t aEncPrecision) {
  mtcdSetColumn(aColumn, aModule, 1, aPrecision, 0);
  aColumn->policy[0] = '\0';
  aColumn->encPrecision = static_cast<acp_sint32_t>(aEncPrecision);
}

// The literal parser of both types; aTrim: the code is taken without
// trailing blanks (at least one byte).
ACI_RC parseLiteral(const mtdModule* aModule, bool aTrim, mtcColumn* aColumn, void* aValue,
                    acp_uint32_t* aValueOffset, acp_uint32_t aValueSize, const void* aToken,
                    acp_uint32_t aTokenLength, ACI_RC* aResult) {
  // The offset is rounded up to even because the image starts with 16-bit lengths: 7 becomes 8, 8
  // stays 8.
  acp_uint64_t sOffset = (static_cast<acp_uint64_t>(*aValueOffset) + 1) & ~1ULL;
  // Room is needed for the header and at least one byte; otherwise *aResult is failure while the
  // call succeeds, so the caller enlarges the buffer and calls again.
  if (sOffset + kHeader + 1 > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  acp_uint8_t* sImage = static_cast<acp_uint8_t*>(aValue) + sOffset;
  acp_uint8_t* sText = sImage + kHeader;
  acp_uint64_t sRoom = aValueSize - sOffset - kHeader;
  acp_uint32_t sLength = 0;
  // A negative result is a malformed literal and a hard error; a positive one means the text did
  // not fit and the caller retries with a larger buffer.
  acp_sint32_t sCopy = mtcdCopyQuoted(sText, sRoom, aToken, aTokenLength, &sLength);
  if (sCopy < 0) {
    aciSetErrorCode(mtErrInvalidLiteral);
    return ACI_FAILURE;
  }
  if (sCopy > 0) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  acp_uint32_t sCode = sLength;
  // Trailing blanks are dropped but one byte is always kept: "ab  " gives a 2-byte code, "   " a
  // 1-byte code.
  if (aTrim) {
    while (sCode > 1 && sText[sCode - 1] == ' ') {
      sCode--;
    }
  }
  if (sLength == 0) {
    sCode = 0;
  }
  // The text and a second copy of its code must both fit after the header, else the same retry
  // path as above.
  if (static_cast<acp_uint64_t>(sLength) + sCode > sRoom) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  // The comparison code: the plain text (the client holds no cipher).
  memmove(sText + sLength, sText, sCode);
  acp_uint32_t sEnc = sLength + sCode;
  // The limit covers text plus code (65532 bytes) and the text alone must fit the 16-bit length;
  // on this error the bytes are already in the buffer but *aValueOffset is not moved.
  if (sEnc > MTD_ECHAR_STORE_PRECISION_MAXIMUM || sLength > 0xFFFF) {
    aciSetErrorCode(mtErrInvalidLength);
    return ACI_FAILURE;
  }
  mtdEcharType* v = reinterpret_cast<mtdEcharType*>(sImage);
  v->mCipherLength = static_cast<acp_uint16_t>(sLength);
  v->mEccLength = static_cast<acp_uint16_t>(sCode);
  // Precision and encPrecision are at least 1 even for an empty literal. For 'ab' as ECHAR: text
  // 2, code 2, precision 2, encPrecision 4, size 8, offset advanced by 8.
  setColumn(aColumn, aModule, sLength == 0 ? 1 : static_cast<acp_sint32_t>(sLength), sEnc == 0 ? 1 : sEnc);
  aColumn->offset = static_cast<acp_uint32_t>(sOffset);
  aColumn->size = kHeader + static_cast<acp_uint32_t>(aColumn->encPrecision);
  *aValueOffset = static_cast<acp_uint32_t>(sOffset + kHeader + sEnc);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// A buffer is accepted only when its size equals the header plus both lengths exactly, e.g.
// lengths 3 and 2 need 9 bytes; the column is then described by the first-part length.
ACI_RC validate(const mtdModule* aModule, mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  if (aValue == nullptr) {
    aciSetErrorCode(mtErrInvalidValue);
    return ACI_FAILURE;
  }
  // Both lengths are read: the value must hold the whole header.
  if (aValueSize < kHeader) {
    aciSetErrorCode(mtErrInvalidValueSize);
    return ACI_FAILURE;
  }
  const mtdEcharType* v = static_cast<const mtdEcharType*>(aValue);
  if (aValueSize != kHeader + static_cast<acp_uint32_t>(v->mCipherLength) + v->mEccLength) {
    aciSetErrorCode(mtErrInvalidValueSize);
    return ACI_FAILURE;
  }
  mtcdSetColumn(aColumn, aModule, 1, v->mCipherLength, 0);
  return ACI_SUCCESS;
}

// canonize: plain text of the source, padded for ECHAR, as the first part
// of the target, the comparison code kept.
ACI_RC canonize(bool aEchar, const mtcColumn* aCanon, void** aCanonized, const mtcColumn* aColumn, void* aValue,
                mtcEncryptInfo* aCanonInfo, mtcEncryptInfo* aColumnInfo) {
  const mtdEcharType* v = static_cast<const mtdEcharType*>(aValue);
  // An empty code passes through unchanged; for ECHAR, which is null then, the first part must
  // also be empty.
  if (v->mEccLength == 0) {
    ACE_ASSERT(!aEchar || v->mCipherLength == 0);
    *aCanonized = aValue;
    return ACI_SUCCESS;
  }
  Parts s = partsOf(aValue);
  // With neither side encrypted, ECHAR is reused only when already padded to exactly the target
  // precision and text plus code fit encPrecision; EVARCHAR whenever its text fits the precision.
  if (!isPolicy(aColumn) && !isPolicy(aCanon)) {
    bool sSame = aEchar ? aCanon->precision == static_cast<acp_sint32_t>(s.mFirstLength)
                        : aCanon->precision >= static_cast<acp_sint32_t>(s.mFirstLength);
    if (sSame) {
      bool sFits = aEchar ? s.mFirstLength + s.mCodeLength <= static_cast<acp_uint32_t>(aCanon->encPrecision)
                          : true;
      if (!sFits) {
        aciSetErrorCode(mtErrInvalidLength);
        return ACI_FAILURE;
      }
      *aCanonized = aValue;
      return ACI_SUCCESS;
    }
  }
  // Any encrypted side ends in mtErrNotApplicable, after asserting that the encrypted side brought
  // its encryption info.
  if (isPolicy(aColumn) || isPolicy(aCanon)) {
    // Decrypting or encrypting needs the key functions of a server-side
    // template; the client has none.
    ACE_ASSERT(!isPolicy(aColumn) || aColumnInfo != nullptr);
    ACE_ASSERT(!isPolicy(aCanon) || aCanonInfo != nullptr);
    aciSetErrorCode(mtErrNotApplicable);
    return ACI_FAILURE;
  }
  // A first part longer than the target precision is an error; nothing is ever truncated.
  if (s.mFirstLength > static_cast<acp_uint32_t>(aCanon->precision)) {
    aciSetErrorCode(mtErrInvalidLength);
    return ACI_FAILURE;
  }
  // ECHAR pads the first part to the target precision: precision 5, text "ab", code "ab" gives "ab
  // ab" with lengths 5 and 2; EVARCHAR keeps its length.
  acp_uint32_t sFirst = aEchar ? static_cast<acp_uint32_t>(aCanon->precision) : s.mFirstLength;
  if (static_cast<acp_uint64_t>(sFirst) + s.mCodeLength > static_cast<acp_uint64_t>(aCanon->encPrecision) ||
      sFirst > 0xFFFF) {
    aciSetErrorCode(mtErrInvalidLength);
    return ACI_FAILURE;
  }
  mtdEcharType* sOut = static_cast<mtdEcharType*>(*aCanonized);
  // The code is moved before the text is copied and padded: if the target is the source buffer,
  // the padding covers bytes where the code used to be.
  memmove(sOut->mValue + sFirst, s.mCode, s.mCodeLength);
  memmove(sOut->mValue, s.mFirst, s.mFirstLength);
  memset(sOut->mValue + s.mFirstLength, ' ', sFirst - s.mFirstLength);
  // The lengths are written last, after every read through s, which points into the source image.
  sOut->mEccLength = static_cast<acp_uint16_t>(s.mCodeLength);
  sOut->mCipherLength = static_cast<acp_uint16_t>(sFirst);
  return ACI_SUCCESS;
}

ACI_RC storedToValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset, acp_uint32_t aLength,
                     const void* aValue) {
  // A zero-length piece at offset 0 rebuilds the empty image, which is the NULL of both types.
  if (aLength == 0 && aDestValueOffset == 0) {
    mtdEcharType* v = static_cast<mtdEcharType*>(aDestValue);
    v->mCipherLength = 0;
    v->mEccLength = 0;
    return ACI_SUCCESS;
  }
  // Pieces are copied to their offset as they come, so they must end inside the column size; the
  // header bytes are copied as stored.
  if (static_cast<acp_uint64_t>(aDestValueOffset) + aLength > aColumnSize) {
    aciSetErrorCode(mtErrInvalidStoredValue);
    return ACI_FAILURE;
  }
  memcpy(static_cast<acp_uint8_t*>(aDestValue) + aDestValueOffset, aValue, aLength);
  return ACI_SUCCESS;
}

void endian(void* aValue) {
  mtdEcharType* v = static_cast<mtdEcharType*>(aValue);
  // Only the two 16-bit lengths are byte-swapped; text and code are bytes, and a second call
  // restores the first order.
  v->mCipherLength = static_cast<acp_uint16_t>(v->mCipherLength << 8 | v->mCipherLength >> 8);
  v->mEccLength = static_cast<acp_uint16_t>(v->mEccLength << 8 | v->mEccLength >> 8);
}

}  // namespace

// The slots, once per type.
#define MTCD_ECHAR_SLOTS(aType, aModule, aIsEchar, aNullTest)                                                       \
  ACI_RC mtd##aType##Estimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,       \
                              acp_sint32_t* /*aScale*/) {                                                          \
    return mtcdEstimate(aColumnSize, aArguments, aPrecision, 1, mtErrInvalidScale,                                \
                        MTD_ECHAR_STORE_PRECISION_MAXIMUM, kHeader);                                                          \
  }                                                                                                                \
  ACI_RC mtd##aType##Value(mtcTemplate* /*aTemplate*/, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, \
                           acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength,               \
                           ACI_RC* aResult) {                                                                      \
    return parseLiteral(&aModule, aIsEchar, aColumn, aValue, aValueOffset, aValueSize, aToken, aTokenLength,       \
                        aResult);                                                                                  \
  }                                                                                                                \
  acp_uint32_t mtd##aType##ActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {            \
    Parts s = partsOf(mtdValueForModule(aColumn, aRow, aFlag, aModule.staticNull));                                \
    return kHeader + s.mFirstLength + s.mCodeLength;                                                               \
  }                                                                                                                \
  void mtd##aType##Null(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {                                \
    mtdEcharType* v = static_cast<mtdEcharType*>(mtdValueForModule(aColumn, aRow, aFlag, aModule.staticNull));    \
    v->mCipherLength = 0;                                                                                          \
    v->mEccLength = 0;                                                                                             \
  }                                                                                                                \
  acp_uint32_t mtd##aType##Hash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow,                    \
                                acp_uint32_t aFlag) {                                                              \
    Parts s = partsOf(mtdValueForModule(aColumn, aRow, aFlag, aModule.staticNull));                                \
    return mtcHash(aHash, s.mCode, s.mCodeLength);                                                                 \
  }                                                                                                                \
  acp_bool_t mtd##aType##IsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {                  \
    Parts s = partsOf(mtdValueForModule(aColumn, aRow, aFlag, aModule.staticNull));                                \
    return s.aNullTest == 0 ? ACP_TRUE : ACP_FALSE;                                                                \
  }                                                                                                                \
  acp_sint32_t mtd##aType##LogicalComp(mtdValueInfo* a1, mtdValueInfo* a2) {                                       \
    return compare(aModule, MTD_COMPARE_MTDVAL_MTDVAL, false, a1, a2);                                             \
  }                                                                                                                \
  acp_sint32_t mtd##aType##MtdMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {                                  \
    return compare(aModule, MTD_COMPARE_MTDVAL_MTDVAL, false, a1, a2);                                             \
  }                                                                                                                \
  acp_sint32_t mtd##aType##MtdMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {                                 \
    return compare(aModule, MTD_COMPARE_MTDVAL_MTDVAL, true, a1, a2);                                              \
  }                                                                                                                \
  acp_sint32_t mtd##aType##StoredMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {                               \
    return compare(aModule, MTD_COMPARE_STOREDVAL_MTDVAL, false, a1, a2);                                          \
  }                                                                                                                \
  acp_sint32_t mtd##aType##StoredMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {                              \
    return compare(aModule, MTD_COMPARE_STOREDVAL_MTDVAL, true, a1, a2);                                           \
  }                                                                                                                \
  acp_sint32_t mtd##aType##StoredStoredKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {                            \
    return compare(aModule, MTD_COMPARE_STOREDVAL_STOREDVAL, false, a1, a2);                                       \
  }                                                                                                                \
  acp_sint32_t mtd##aType##StoredStoredKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {                           \
    return compare(aModule, MTD_COMPARE_STOREDVAL_STOREDVAL, true, a1, a2);                                        \
  }                                                                                                                \
  ACI_RC mtd##aType##Canonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo* aCanonInfo,             \
                              const mtcColumn* aColumn, void* aValue, mtcEncryptInfo* aColumnInfo,                \
                              mtcTemplate* /*aTemplate*/) {                                                        \
    return canonize(aIsEchar, aCanon, aCanonized, aColumn, aValue, aCanonInfo, aColumnInfo);                       \
  }                                                                                                                \
  void mtd##aType##Endian(void* aValue) { endian(aValue); }                                                        \
  ACI_RC mtd##aType##Validate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {                         \
    return validate(&aModule, aColumn, aValue, aValueSize);                                                        \
  }                                                                                                                \
  ACI_RC mtd##aType##StoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue,                              \
                                          acp_uint32_t aDestValueOffset, acp_uint32_t aLength,                     \
                                          const void* aValue) {                                                    \
    return storedToValue(aColumnSize, aDestValue, aDestValueOffset, aLength, aValue);                              \
  }                                                                                                                \
  acp_uint32_t mtd##aType##NullValueSize() { return kHeader; }                                                     \
  acp_uint32_t mtd##aType##HeaderSize() { return kHeader; }

// Each expansion emits the full slot set for one type: aIsEchar selects blank trimming of literals
// and padding in canonize, the last argument names the Parts length whose zero makes a value null
// (the code for ECHAR, the first part for EVARCHAR), and hashing uses the comparison code only.
MTCD_ECHAR_SLOTS(Echar, mtcdEchar, true, mCodeLength)
MTCD_ECHAR_SLOTS(Evarchar, mtcdEvarchar, false, mFirstLength)

#undef MTCD_ECHAR_SLOTS
