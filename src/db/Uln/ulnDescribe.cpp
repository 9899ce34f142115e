// Result and parameter metadata: see ulnDescribe.h.
#include "ulnDescribe.h"

#include <cstring>

#include "cmbEndian.h"
#include "ulnBind.h"
#include "ulnBlockReader.h"
#include "ulnCharSet.h"
#include "ulnCommunication.h"
#include "ulnDataWrite.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

// ULN_SOURCE is defined here and not used anywhere else in the code shown.
#define ULN_SOURCE "src/ul/uln/ulnDescribe"

namespace {

// A column entry carries seven length-prefixed names. sApplyColumn stores them in this order:
// display, column, base column, table, base table, schema and catalog name.
constexpr acp_uint32_t kNameCount = 7;
// 18 = 4 (server type) + 4 (language) + 1 (skipped) + 4 (precision) + 4 (scale) + 1 (flags). The
// seven names follow.
constexpr acp_uint32_t kColumnFixed = 18;  // type, language, skipped byte, precision, scale, flags
// 25 = 4 (statement ID) + 2 (parameter) + 4 (type) + 4 (language) + 1 (skipped) + 4 (precision) +
// 4 (scale) + 2 (skipped). ulnCallbackParamInfoGetResult checks this whole length before it reads
// any field.
constexpr acp_uint32_t kParamInfo = 25;    // after the operation code

// Reads fields of the current read block, never past its data end.
using sBlockReader = ulnBlockReader;

// Posts an invalid-protocol diagnostic tagged with the callback's name, and returns failure so the
// caller can pass it straight back to the protocol layer.
ACI_RC sBadReply(ulnFnContext* aFnContext, const acp_char_t* aCallback) {
  (void)ulnError(aFnContext, ulnErrorCode_InvalidProtocol, aCallback);
  return ACI_FAILURE;
}

// Gives the statement behind the function context, or null when the handle is empty or is not a
// statement. With null, every callback reads its reply but stores nothing.
ulnStmt* sStmtOf(ulnFnContext* aFnContext) {
  ulnObject* sObj = aFnContext->mHandle.mObj;
  return sObj != nullptr && ulnObjectGetType(sObj) == ULN_OBJ_TYPE_STMT ? reinterpret_cast<ulnStmt*>(sObj)
                                                                        : nullptr;
}

// Holds one column entry as it was decoded. The mName pointers point into the current read block
// and are not NUL-terminated, so they are only good until the next block is received. sApplyColumn
// copies them before that.
struct sColumnInfo {
  acp_uint32_t mServerType;
  acp_uint32_t mLanguage;
  acp_sint32_t mPrecision;
  acp_sint32_t mScale;
  acp_uint8_t mFlags;
  const acp_uint8_t* mName[kNameCount];
  acp_uint8_t mNameLength[kNameCount];
};

// The fixed part and the seven names of one column entry, all in the
// current block. false: the entry passes the block's end.
bool sReadColumn(sBlockReader* r, sColumnInfo* aInfo) {
  // The fixed fields are checked as one run, so a short block fails before any field is read. Each
  // name is checked again below, because its length is only known once its prefix byte is read.
  if (!r->has(kColumnFixed)) {
    return false;
  }
  aInfo->mServerType = r->u32();
  aInfo->mLanguage = r->u32();
  // One byte between language and precision is not used here. It must still be consumed to keep
  // the following fields aligned.
  r->skip(1);
  aInfo->mPrecision = static_cast<acp_sint32_t>(r->u32());
  aInfo->mScale = static_cast<acp_sint32_t>(r->u32());
  aInfo->mFlags = r->u8();
  for (acp_uint32_t i = 0; i < kNameCount; i++) {
    if (!r->has(1)) {
      return false;
    }
    // A one-byte prefix caps each name at 255 bytes. A zero length is allowed and gives an empty
    // name that still points at the current position.
    aInfo->mNameLength[i] = r->u8();
    if (!r->has(aInfo->mNameLength[i])) {
      return false;
    }
    aInfo->mName[i] = r->at();
    r->skip(aInfo->mNameLength[i]);
  }
  return true;
}

// One name converted from the database to the client set into the
// descriptor's memory.
acp_sint32_t sNameOf(ulnFnContext* aFnContext, ulnDbc* aDbc, ulnDesc* aDesc, const acp_uint8_t* aName,
                     acp_uint8_t aLength, const acp_char_t** aOut) {
  // The conversion state is finalized on every path below, including the failures, so its buffers
  // are released whether or not the name is kept.
  ulnCharSet sCharSet;
  ulnCharSetInitialize(&sCharSet);
  acp_sint32_t sResult = -1;
  if (ulnCharSetConvert(&sCharSet, aFnContext, nullptr, aDbc->mCharsetLangModule, aDbc->mClientCharsetLangModule,
                        aName, aLength, ULN_CHARSET_CONVERT_ENDIAN_SOURCE) == 0) {
    const acp_sint32_t sLength = ulnCharSetGetConvertedTextLen(&sCharSet);
    void* sCopy = nullptr;
    uluMemory* sMemory = aDesc->mObj.mMemory;
    // The copy is placed in the descriptor's own memory, so it lives as long as the descriptor.
    // The extra byte holds the terminator: a 5-byte converted name takes 6 bytes.
    if (sMemory->mOp->mMalloc(sMemory, &sCopy, static_cast<acp_uint32_t>(sLength) + 1) == 0) {
      // An empty name skips the copy but still gets a one-byte "" string, so the record never
      // holds a null name pointer.
      if (sLength > 0) {
        std::memcpy(sCopy, ulnCharSetGetConvertedText(&sCharSet), static_cast<acp_size_t>(sLength));
      }
      static_cast<acp_char_t*>(sCopy)[sLength] = '\0';
      *aOut = static_cast<acp_char_t*>(sCopy);
      sResult = 0;
    }
  }
  ulnCharSetFinalize(&sCharSet);
  return sResult;
}

// The searchable value, literal prefix and suffix, and type name all come from the client type.
// They are shared by column (IRD) and parameter (IPD) records.
void sSetTypeTexts(ulnDescRec* aRec, acp_uint32_t aMTYPE) {
  aRec->mSearchable = ulnTypeGetInfoSearchable(aMTYPE);
  aRec->mLiteralPrefix = ulnTypeGetInfoLiteralPrefix(aMTYPE);
  aRec->mLiteralSuffix = ulnTypeGetInfoLiteralSuffix(aMTYPE);
  aRec->mTypeName = ulnTypeGetInfoName(aMTYPE);
}

// Builds IRD record aColumn from aInfo. 0, or -1 with the diagnostic
// posted (the record is not added).
acp_sint32_t sApplyColumn(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint16_t aColumn, const sColumnInfo& aInfo,
                          acp_uint32_t aUnknownArgument) {
  // Checks run in this order: unknown server type, then record arrangement, then names. A failure
  // at any step posts a diagnostic and returns before ulnDescAddDescRec, so the descriptor never
  // gets a half-built record.
  ulnDbc* sDbc = aStmt->mParentDbc;
  ulnDesc* sIrd = ulnStmtGetIrd(aStmt);
  const acp_uint32_t sMTYPE = ulnTypeMap_MTD_MTYPE(aInfo.mServerType);
  // When aUnknownArgument is nonzero, the diagnostic carries it instead of the server type.
  if (sMTYPE == ULN_MTYPE_MAX) {
    return ulnError(aFnContext, ulnErrorCode_UnhandledServerDataType,
                    static_cast<acp_sint32_t>(aUnknownArgument == 0 ? aInfo.mServerType : aUnknownArgument));
  }
  ulnDescRec* sRec = nullptr;
  // A missing IRD is reported as the same allocation error as a failed arrangement.
  if (sIrd == nullptr || ulnBindArrangeNewDescRec(sIrd, aColumn, &sRec) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackColumnInfoGetResult");
  }
  ulnMetaInitialize(&sRec->mMeta);
  // ulnMetaBuild4Ird asserts that the type is below ULN_MTYPE_MAX, which the check above already
  // ensures.
  ulnMetaBuild4Ird(sDbc, &sRec->mMeta, sMTYPE, aInfo.mPrecision, aInfo.mScale, aInfo.mFlags);
  sRec->mMeta.mLanguage = aInfo.mLanguage;
  sSetTypeTexts(sRec, sMTYPE);
  // All seven names are converted before any is set. A failure part way leaves the copies already
  // made in descriptor memory, and the record stays unadded.
  const acp_char_t* sNames[kNameCount];
  for (acp_uint32_t i = 0; i < kNameCount; i++) {
    if (sNameOf(aFnContext, sDbc, sIrd, aInfo.mName[i], aInfo.mNameLength[i], &sNames[i]) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackColumnInfoGetResult");
    }
  }
  ulnDescRecSetDisplayName(sRec, sNames[0]);
  ulnDescRecSetColumnName(sRec, sNames[1]);
  ulnDescRecSetBaseColumnName(sRec, sNames[2]);
  ulnDescRecSetTableName(sRec, sNames[3]);
  ulnDescRecSetBaseTableName(sRec, sNames[4]);
  ulnDescRecSetSchemaName(sRec, sNames[5]);
  ulnDescRecSetCatalogName(sRec, sNames[6]);
  // The display size is computed last, because it reads the metadata that was just built.
  sRec->mDisplaySize = ulnTypeGetDisplaySize(sMTYPE, &sRec->mMeta);
  if (ulnDescAddDescRec(sIrd, sRec) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackColumnInfoGetResult");
  }
  return 0;
}

// A reply is applied only when it names the statement's ID and its current result set. Replies for
// any other statement or result set are read and dropped.
bool sMatches(ulnStmt* aStmt, acp_uint32_t aStatementID, acp_uint16_t aResultSetID) {
  return aStmt != nullptr && aStmt->mStatementID == aStatementID && aStmt->mCurrentResultSetID == aResultSetID;
}

// Gives the bytes per national character: the national module's maxPrecision(1) when there is one,
// otherwise 2. With 2, the 32000-byte default below holds 16000 characters.
acp_uint32_t sNationalBytesPerChar(ulnDbc* aDbc) {
  return aDbc != nullptr && aDbc->mNcharCharsetLangModule != nullptr ? aDbc->mNcharCharsetLangModule->maxPrecision(1)
                                                                      : 2;
}

}  // namespace

void ulnMetaBuild4Ird(ulnDbc* aDbc, ulnMeta* aMeta, acp_uint32_t aMTYPE, acp_sint32_t aPrecision,
                      acp_sint32_t aScale, acp_uint8_t aFlags) {
  // Locator types have no IRD layout here. Callers must map them away and filter ULN_MTYPE_MAX
  // before calling.
  ULN_ASSERT(aMTYPE != ULN_MTYPE_BLOB_LOCATOR && aMTYPE != ULN_MTYPE_CLOB_LOCATOR && aMTYPE < ULN_MTYPE_MAX);
  aMeta->mMTYPE = aMTYPE;
  aMeta->mConciseType = ulnTypeMap_MTYPE_SQL(aMTYPE);
  aMeta->mOdbcType = ulnTypeGetOdbcVerboseType(aMeta->mConciseType);
  aMeta->mDatetimeIntCode = ulnTypeGetOdbcDatetimeIntCode(aMeta->mConciseType);
  // Flags bit 0 is nullable and bit 1 is updatable. For example, flags 3 gives nullable 1 and
  // updatable 1, and flags 2 gives nullable 0 and updatable 1.
  aMeta->mNullable = static_cast<acp_sint16_t>(aFlags & 1);
  aMeta->mUpdatable = static_cast<acp_sint16_t>((aFlags >> 1) & 1);
  // Precision, scale and the fixed flag start at zero. Only the numeric and bit cases below set
  // them.
  aMeta->mPrecision = 0;
  aMeta->mScale = 0;
  aMeta->mFixedPrecScale = 0;
  // The precision is read as unsigned for lengths, so a negative precision would become a very
  // large length.
  const acp_uint32_t P = static_cast<acp_uint32_t>(aPrecision);
  // Sets length and octet length together. The octet is computed in 64 bits and then narrowed to
  // the 32-bit field.
  auto sSet = [&](acp_uint32_t aLength, acp_sint64_t aOctet) {
    aMeta->mLength = aLength;
    aMeta->mOctetLength = static_cast<acp_sint32_t>(aOctet);
  };
  switch (aMTYPE) {
    case ULN_MTYPE_NULL: sSet(0, 0); break;
    case ULN_MTYPE_NUMBER: case ULN_MTYPE_NUMERIC: case ULN_MTYPE_FLOAT:
      sSet(22, 22);
      aMeta->mPrecision = static_cast<acp_sint16_t>(aPrecision);
      aMeta->mScale = static_cast<acp_sint16_t>(aScale);
      // FLOAT never counts as fixed precision and scale. NUMBER and NUMERIC count only with a
      // nonzero scale: NUMERIC(10,2) gives 1, and NUMERIC(10,0) gives 0.
      if (aMTYPE != ULN_MTYPE_FLOAT && aScale != 0) {
        aMeta->mFixedPrecScale = 1;
      }
      break;
    case ULN_MTYPE_BIT: case ULN_MTYPE_VARBIT:
      // Bits are rounded up to whole bytes, plus 4 more. For example, P = 10 gives (10 + 7) / 8 +
      // 4 = 6 octets.
      sSet(P, (static_cast<acp_sint64_t>(P) + 7) / 8 + 4);
      aMeta->mPrecision = static_cast<acp_sint16_t>(aPrecision);
      aMeta->mScale = static_cast<acp_sint16_t>(aScale);
      break;
    case ULN_MTYPE_SMALLINT: sSet(2, 2); break;
    case ULN_MTYPE_INTEGER: case ULN_MTYPE_REAL: sSet(4, 4); break;
    case ULN_MTYPE_BIGINT: case ULN_MTYPE_DOUBLE: sSet(8, 8); break;
    // Two digits per byte, rounded up, plus 1. For example, P = 5 gives (5 + 1) / 2 + 1 = 4
    // octets.
    case ULN_MTYPE_NIBBLE: sSet(P, (static_cast<acp_sint64_t>(P) + 1) / 2 + 1); break;
    case ULN_MTYPE_TIMESTAMP: case ULN_MTYPE_DATE: case ULN_MTYPE_TIME: case ULN_MTYPE_INTERVAL: sSet(16, 16); break;
    // LOB columns report the largest signed 32-bit length, whatever precision the server sent.
    case ULN_MTYPE_BLOB: case ULN_MTYPE_CLOB: sSet(2147483647u, 2147483647); break;
    case ULN_MTYPE_NCHAR: case ULN_MTYPE_NVARCHAR:
      // With a national module, that module converts P characters to bytes. Without one, each
      // character takes 2 bytes, so P = 10 gives 20 octets.
      sSet(P, aDbc != nullptr && aDbc->mNcharCharsetLangModule != nullptr
                  ? aDbc->mNcharCharsetLangModule->maxPrecision(P)
                  : static_cast<acp_sint64_t>(P) * 2);
      break;
    default: sSet(P, P); break;  // CHAR, VARCHAR, BINARY, BYTE, VARBYTE, GEOMETRY
  }
}

// Builds IPD metadata from an SQL type, a column size and decimal digits. Nullable is always 2,
// and length and octet length start at 0, so the cases that break without setting them report 0.
void ulnMetaBuild4IpdByMeta(ulnMeta* aMeta, acp_uint32_t aMTYPE, acp_sint16_t aSQLType, acp_uint32_t aColumnSize,
                            acp_sint16_t aDecimalDigits) {
  aMeta->mMTYPE = aMTYPE;
  aMeta->mConciseType = aSQLType;
  aMeta->mOdbcType = ulnTypeGetOdbcVerboseType(aSQLType);
  aMeta->mDatetimeIntCode = ulnTypeGetOdbcDatetimeIntCode(aSQLType);
  aMeta->mNullable = 2;
  aMeta->mLength = 0;
  aMeta->mOctetLength = 0;
  const acp_sint32_t C = static_cast<acp_sint32_t>(aColumnSize);
  auto sBoth = [&](acp_sint32_t aValue) {
    aMeta->mLength = static_cast<acp_uint32_t>(aValue);
    aMeta->mOctetLength = aValue;
  };
  switch (aMTYPE) {
    case ULN_MTYPE_NULL: case ULN_MTYPE_BLOB: case ULN_MTYPE_CLOB: case ULN_MTYPE_MAX: break;
    case ULN_MTYPE_NUMBER: case ULN_MTYPE_NUMERIC:
      aMeta->mScale = aDecimalDigits;
      // NUMBER and NUMERIC precision is capped at 38. A column size of 50 gives precision 38, and
      // that capped value becomes both lengths.
      aMeta->mPrecision = static_cast<acp_sint16_t>(aColumnSize > 38 ? 38 : aColumnSize);
      sBoth(aMeta->mPrecision);
      aMeta->mFixedPrecScale = aDecimalDigits != 0 ? 1 : 0;
      break;
    case ULN_MTYPE_SMALLINT: case ULN_MTYPE_INTEGER: case ULN_MTYPE_BIGINT:
      // The integer sizes come from the type table, using the metadata as it stands at this point.
      sBoth(ulnTypeGetColumnSizeOfType(aMTYPE, aMeta));
      break;
    case ULN_MTYPE_REAL: case ULN_MTYPE_FLOAT: case ULN_MTYPE_DOUBLE:
      aMeta->mPrecision = static_cast<acp_sint16_t>(C);
      sBoth(ulnTypeGetColumnSizeOfType(aMTYPE, aMeta));
      break;
    case ULN_MTYPE_BYTE: case ULN_MTYPE_VARBYTE:
      aMeta->mLength = aColumnSize;
      // Byte types report two octets per unit of column size. C = 10 gives 20.
      aMeta->mOctetLength = 2 * C;
      break;
    case ULN_MTYPE_TIMESTAMP: case ULN_MTYPE_DATE: case ULN_MTYPE_TIME: case ULN_MTYPE_INTERVAL:
      aMeta->mPrecision = aDecimalDigits;
      sBoth(ulnTypeGetColumnSizeOfType(aMTYPE, aMeta));
      break;
    case ULN_MTYPE_NCHAR: case ULN_MTYPE_NVARCHAR:
      aMeta->mLength = aColumnSize;
      // National types report three octets per character. C = 10 gives 30, whether or not a
      // national module is set.
      aMeta->mOctetLength = 3 * C;
      break;
    default: sBoth(C); break;  // CHAR, VARCHAR, BIT, BINARY, VARBIT, NIBBLE, GEOMETRY
  }
}

// Fills in defaults only when the column size is 0. Any nonzero size returns at once, so values
// built from an explicit size are never overwritten.
void ulnMetaAdjustIpdByMeta(ulnDbc* aDbc, ulnMeta* aMeta, acp_uint32_t aColumnSize, acp_uint32_t aMTYPE) {
  if (aColumnSize != 0) {
    return;
  }
  switch (aMTYPE) {
    case ULN_MTYPE_CHAR: case ULN_MTYPE_VARCHAR: case ULN_MTYPE_BIT: case ULN_MTYPE_BINARY: case ULN_MTYPE_VARBIT:
    case ULN_MTYPE_BYTE: case ULN_MTYPE_VARBYTE: case ULN_MTYPE_GEOMETRY:
      aMeta->mLength = 32000;
      aMeta->mOctetLength = 32000;
      break;
    case ULN_MTYPE_NUMBER: case ULN_MTYPE_NUMERIC:
      // An unsized NUMBER or NUMERIC becomes precision 38 with scale 20.
      aMeta->mPrecision = 38;
      aMeta->mScale = 20;
      aMeta->mLength = 38;
      aMeta->mOctetLength = 38;
      break;
    case ULN_MTYPE_NIBBLE:
      aMeta->mLength = 254;
      aMeta->mOctetLength = 254;
      break;
    case ULN_MTYPE_NCHAR: case ULN_MTYPE_NVARCHAR:
      aMeta->mOctetLength = 32000;
      // National defaults keep octet length at 32000 and derive the characters from it. For
      // example, 3 bytes per character gives 10666 characters.
      aMeta->mLength = 32000 / sNationalBytesPerChar(aDbc);
      break;
    default:
      break;
  }
}

// Rebuilds an IPD record after one descriptor field changes. Type, size and digits are first read
// from the current metadata, the field named by aFieldId replaces one of them, and the record is
// rebuilt and adjusted. The record must already exist.
void ulnMetaBuild4IpdByStmt(ulnStmt* aStmt, acp_uint16_t aParamNumber, acp_sint16_t aFieldId, acp_sint64_t aValue) {
  ulnDescRec* sRec = ulnDescGetDescRec(ulnStmtGetIpd(aStmt), aParamNumber);
  ULN_ASSERT(sRec != nullptr);
  ulnMeta* sMeta = &sRec->mMeta;
  acp_sint16_t sType = sMeta->mConciseType;
  // Without a valid client type, size and digits start at 0.
  acp_sint32_t sSize = sMeta->mMTYPE < ULN_MTYPE_MAX ? ulnTypeGetColumnSizeOfType(sMeta->mMTYPE, sMeta) : 0;
  acp_sint16_t sDigits = sMeta->mMTYPE < ULN_MTYPE_MAX ? ulnTypeGetDecimalDigitsOfType(sMeta->mMTYPE, sMeta) : 0;
  if (aFieldId == SQL_DESC_TYPE) {
    sType = static_cast<acp_sint16_t>(aValue);
  } else if (aFieldId == SQL_DESC_PRECISION) {
    sSize = static_cast<acp_sint32_t>(aValue);
  } else if (aFieldId == SQL_DESC_SCALE) {
    sDigits = static_cast<acp_sint16_t>(aValue);
  }
  // A negative size becomes 0, which also makes the adjustment below fill in defaults. For
  // example, setting SQL_DESC_PRECISION to 0 on a VARCHAR gives lengths of 32000.
  ulnMetaBuild4IpdByMeta(sMeta, sMeta->mMTYPE, sType, static_cast<acp_uint32_t>(sSize < 0 ? 0 : sSize), sDigits);
  ulnMetaAdjustIpdByStmt(aStmt->mParentDbc, aStmt, aParamNumber, static_cast<acp_uint32_t>(sSize < 0 ? 0 : sSize));
}

void ulnMetaAdjustIpdByStmt(ulnDbc* aDbc, ulnStmt* aStmt, acp_uint16_t aParamNumber, acp_uint32_t aColumnSize) {
  ulnDescRec* sRec = ulnDescGetDescRec(ulnStmtGetIpd(aStmt), aParamNumber);
  ULN_ASSERT(sRec != nullptr);
  ulnMetaAdjustIpdByMeta(aDbc, &sRec->mMeta, aColumnSize, sRec->mMeta.mMTYPE);
}

// Builds ARD or APD metadata for a C type. The octet length comes from a per-type table when the
// type has a fixed size, and from the bound buffer length otherwise.
void ulnMetaBuild4ArdApd(ulnMeta* aMeta, acp_uint32_t aCTYPE, acp_sint16_t aSQLCType, acp_sint32_t aBufferLength) {
  aMeta->mCTYPE = aCTYPE;
  aMeta->mConciseType = aSQLCType;
  aMeta->mOdbcType = ulnTypeGetOdbcVerboseType(aSQLCType);
  aMeta->mDatetimeIntCode = ulnTypeGetOdbcDatetimeIntCode(aSQLCType);
  aMeta->mNullable = 2;
  aMeta->mLength = 0;
  aMeta->mOctetLength = 0;
  static const acp_sint32_t sFixed[ULN_CTYPE_MAX] = {0, -1, -1, 19, 1, 1, 1, 2, 2, 4, 4, 8,
                                                     8, 4,  8,  -1, 6, 6, 16, 28, 8, 8, -1, -1};
  // A NULL C type, or one outside the table, leaves octet length at 0 and skips the table lookup.
  if (aCTYPE == ULN_CTYPE_NULL || aCTYPE >= ULN_CTYPE_MAX) {
    return;
  }
  // A negative table entry marks a variable-length C type, which uses the caller's buffer length.
  aMeta->mOctetLength = sFixed[aCTYPE] < 0 ? aBufferLength : sFixed[aCTYPE];
}

// Does nothing while no deferred prepare is pending. Otherwise it finalizes the connection's
// protocol context and then updates the deferred state even if finalizing failed, returning the
// finalize result.
acp_sint32_t ulnCompleteDeferredPrepare(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  if (aStmt->mDeferredPrepareStateFunc == nullptr) {
    return 0;
  }
  acp_sint32_t sResult = ulnFinalizeProtocolContext(aFnContext, &aStmt->mParentDbc->mPtContext);
  ulnUpdateDeferredState(aFnContext, aStmt);
  return sResult;
}

// ---------------------------------------------------------------------------
// Callbacks

ACI_RC ulnCallbackColumnInfoGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  sBlockReader r{aPtContext};
  // The 8-byte header is a u32 statement ID, a u16 result set ID and a u16 column number.
  if (!r.has(8)) {
    return sBadReply(sFnContext, "ulnCallbackColumnInfoGetResult");
  }
  const acp_uint32_t sStatementID = r.u32();
  const acp_uint16_t sResultSetID = r.u16();
  const acp_uint16_t sColumn = r.u16();
  sColumnInfo sInfo;
  if (!sReadColumn(&r, &sInfo)) {
    return sBadReply(sFnContext, "ulnCallbackColumnInfoGetResult");
  }
  ulnStmt* sStmt = sStmtOf(sFnContext);
  // The callback returns success even when applying the column fails, because the column has
  // already been read from the block. The failure is left as the posted diagnostic.
  if (sMatches(sStmt, sStatementID, sResultSetID)) {
    (void)sApplyColumn(sFnContext, sStmt, sColumn, sInfo, ULN_MTYPE_MAX);
  }
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackColumnInfoGetListResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol,
                                          void* aServiceSession, void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  sBlockReader r{aPtContext};
  if (!r.has(8)) {
    return sBadReply(sFnContext, "ulnCallbackColumnInfoGetListResult");
  }
  const acp_uint32_t sStatementID = r.u32();
  const acp_uint16_t sResultSetID = r.u16();
  // sCount is the number of column entries that follow. Entries may run across several received
  // blocks.
  const acp_uint16_t sCount = r.u16();
  ulnStmt* sStmt = sStmtOf(sFnContext);
  bool sApply = sMatches(sStmt, sStatementID, sResultSetID);
  // This applies only to a statement that its owner lists as its child. Such a statement gets an
  // empty record 0 before any column is read.
  if (sApply && sStmt->mSubStmtOwner != sStmt && sStmt->mSubStmtOwner != nullptr &&
      sStmt->mSubStmtOwner->mChildStmt == sStmt) {
    // The companion statement of a keyset-driven cursor: its column 0 is
    // the row id.
    ulnDescRec* sRec = nullptr;
    if (ulnBindArrangeNewDescRec(ulnStmtGetIrd(sStmt), 0, &sRec) != 0 ||
        ulnDescAddDescRec(ulnStmtGetIrd(sStmt), sRec) != 0) {
      (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackColumnInfoGetListResult");
      // After a failed record 0, the columns are still read so the reply is fully consumed, but
      // none of them are stored.
      sApply = false;
    }
  }
  const acp_time_t sTimeout =
      sStmt != nullptr && sStmt->mParentDbc != nullptr ? sStmt->mParentDbc->mConnectionTimeoutUs : 0;
  // Columns are numbered from 1 in the order they arrive. A count of 0 reads nothing and succeeds.
  for (acp_uint32_t sColumn = 1; sColumn <= sCount; sColumn++) {
    // A new block is fetched only when the current one is used up, waiting up to the connection
    // timeout. A receive failure is turned into a diagnostic by the communication layer.
    if (r.atEnd() && cmiRecvNext(aPtContext, sTimeout) != ACI_SUCCESS) {
      (void)ulnErrHandleCmError(sFnContext, aPtContext);
      return ACI_FAILURE;
    }
    sColumnInfo sInfo;
    if (!sReadColumn(&r, &sInfo)) {
      return sBadReply(sFnContext, "ulnCallbackColumnInfoGetListResult");
    }
    if (sApply && sApplyColumn(sFnContext, sStmt, sColumn, sInfo, 0) != 0) {
      sApply = false;  // the remaining columns are read and dropped
    }
  }
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackParamInfoGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                     void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  sBlockReader r{aPtContext};
  // The whole fixed reply is checked before any field is read. The fields are then read in full
  // before any early return, so the reply is always consumed even when it is dropped.
  if (!r.has(kParamInfo)) {
    return sBadReply(sFnContext, "ulnCallbackParamInfoGetResult");
  }
  const acp_uint32_t sStatementID = r.u32();
  const acp_uint16_t sParam = r.u16();
  const acp_uint32_t sServerType = r.u32();
  const acp_uint32_t sLanguage = r.u32();
  r.skip(1);
  const acp_sint32_t sPrecision = static_cast<acp_sint32_t>(r.u32());
  const acp_sint32_t sScale = static_cast<acp_sint32_t>(r.u32());
  r.skip(2);
  ulnStmt* sStmt = sStmtOf(sFnContext);
  // A reply for another statement, or one with no statement behind the context, is ignored without
  // a diagnostic.
  if (sStmt == nullptr || sStmt->mStatementID != sStatementID) {
    return ACI_SUCCESS;
  }
  ulnDesc* sIpd = ulnStmtGetIpd(sStmt);
  // The diagnostics below return success rather than failure, so the protocol read keeps going
  // past a reply that could not be stored.
  if (sIpd == nullptr) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError, "ulnCallbackParamInfoGetResult");
    return ACI_SUCCESS;
  }
  if (ulnDescGetDescRec(sIpd, sParam) != nullptr) {
    return ACI_SUCCESS;  // the application's binding wins
  }
  const acp_uint32_t sMTYPE = ulnTypeMap_MTD_MTYPE(sServerType);
  if (sMTYPE == ULN_MTYPE_MAX) {
    (void)ulnError(sFnContext, ulnErrorCode_UnhandledServerDataType, static_cast<acp_sint32_t>(sServerType));
    return ACI_SUCCESS;
  }
  ulnDescRec* sRec = nullptr;
  if (ulnBindArrangeNewDescRec(sIpd, sParam, &sRec) != 0) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackParamInfoGetResult");
    return ACI_SUCCESS;
  }
  ulnMetaInitialize(&sRec->mMeta);
  // A negative precision is passed as size 0. No adjustment is run here, so a sized-0 parameter
  // keeps the lengths built for size 0.
  ulnMetaBuild4IpdByMeta(&sRec->mMeta, sMTYPE, ulnTypeMap_MTYPE_SQL(sMTYPE),
                         static_cast<acp_uint32_t>(sPrecision < 0 ? 0 : sPrecision),
                         static_cast<acp_sint16_t>(sScale));
  sRec->mMeta.mLanguage = sLanguage;
  sSetTypeTexts(sRec, sMTYPE);
  sRec->mDisplaySize = ulnTypeGetDisplaySize(sMTYPE, &sRec->mMeta);
  if (ulnDescAddDescRec(sIpd, sRec) != 0) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackParamInfoGetResult");
  }
  return ACI_SUCCESS;
}

// The set-result replies carry nothing that is stored. This callback and the two that forward to
// it always succeed.
ACI_RC ulnCallbackColumnInfoSetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                      void* aUserContext) {
  (void)aPtContext;
  (void)aProtocol;
  (void)aServiceSession;
  (void)aUserContext;
  return ACI_SUCCESS;
}

ACI_RC ulnCallbackParamInfoSetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                     void* aUserContext) {
  return ulnCallbackColumnInfoSetResult(aPtContext, aProtocol, aServiceSession, aUserContext);
}

ACI_RC ulnCallbackParamInfoSetListResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol,
                                         void* aServiceSession, void* aUserContext) {
  return ulnCallbackColumnInfoSetResult(aPtContext, aProtocol, aServiceSession, aUserContext);
}

// ---------------------------------------------------------------------------
// Describe operations

namespace {

// Variable bookmarks are reported as 8-byte BIGINT. Any other setting that is not off is reported
// as 4-byte INTEGER.
bool sVariableBookmark(ulnStmt* aStmt) { return ulnStmtGetAttrUseBookMarks(aStmt) == SQL_UB_VARIABLE; }

acp_sint32_t sDescribeColCore(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint16_t aColumn, acp_char_t* aName,
                              acp_sint16_t aBufferLength, acp_sint16_t* aNameLength, acp_sint16_t* aDataType,
                              acp_sint32_t* aColumnSize, acp_sint16_t* aDecimalDigits, acp_sint16_t* aNullable) {
  // Checks run in this order: negative buffer length, then a statement with no result columns,
  // then the column index. Column 0 is valid only when bookmarks are on.
  if (aBufferLength < 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, static_cast<acp_sint32_t>(aBufferLength));
  }
  const acp_uint16_t sCount = ulnStmtGetColumnCount(aStmt);
  if (sCount == 0) {
    return ulnError(aFnContext, ulnErrorCode_NotCursorSpecification);
  }
  if ((aColumn == 0 && ulnStmtGetAttrUseBookMarks(aStmt) == SQL_UB_OFF) || aColumn > sCount) {
    return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(aColumn));
  }
  if (aColumn == 0) {
    const bool sVariable = sVariableBookmark(aStmt);
    // The bookmark column is named "0" and is never nullable. Its size is 20 digits for BIGINT and
    // 10 for INTEGER.
    if (ulnDataWriteStringToUserBuffer(aFnContext, "0", 1, aName, aBufferLength, aNameLength) != 0) {
      return -1;
    }
    if (aDataType != nullptr) *aDataType = sVariable ? SQL_BIGINT : SQL_INTEGER;
    if (aColumnSize != nullptr) *aColumnSize = sVariable ? 20 : 10;
    if (aDecimalDigits != nullptr) *aDecimalDigits = 0;
    if (aNullable != nullptr) *aNullable = 0;
    return 0;
  }
  ulnDescRec* sRec = ulnStmtGetIrdRec(aStmt, aColumn);
  if (sRec == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnDescribeCol : IRD not found");
  }
  // Length -1 tells the writer to take the name's length from its terminator. sNameOf always
  // stores a terminated copy.
  if (ulnDataWriteStringToUserBuffer(aFnContext, sRec->mDisplayName, -1, aName, aBufferLength, aNameLength) != 0) {
    return -1;
  }
  const ulnMeta* sMeta = &sRec->mMeta;
  if (aDataType != nullptr) {
    *aDataType = ulnTypeMap_LOB_SQLTYPE(ulnTypeMap_MTYPE_SQL(sMeta->mMTYPE), ulnDbcGetLongDataCompat(aStmt->mParentDbc));
  }
  if (aColumnSize != nullptr) *aColumnSize = ulnTypeGetColumnSizeOfType(sMeta->mMTYPE, sMeta);
  if (aDecimalDigits != nullptr) *aDecimalDigits = ulnTypeGetDecimalDigitsOfType(sMeta->mMTYPE, sMeta);
  if (aNullable != nullptr) *aNullable = sMeta->mNullable;
  return 0;
}

}  // namespace

SQLRETURN ulnDescribeCol(ulnStmt* aStmt, acp_uint16_t aColumn, acp_char_t* aName, acp_sint16_t aBufferLength,
                         acp_sint16_t* aNameLength, acp_sint16_t* aDataType, acp_sint32_t* aColumnSize,
                         acp_sint16_t* aDecimalDigits, acp_sint16_t* aNullable) {
  ulnStmt* sStmt = ulnStmtGetCurrent(aStmt);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_DESCRIBECOL, ulnObjectOf(sStmt),
                         ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  // A pending deferred prepare is completed first, so the IRD holds the server's column records
  // before they are read.
  acp_sint32_t sResult = ulnCompleteDeferredPrepare(&sFnContext, sStmt);
  if (sResult == 0) {
    sResult = sDescribeColCore(&sFnContext, sStmt, aColumn, aName, aBufferLength, aNameLength, aDataType,
                               aColumnSize, aDecimalDigits, aNullable);
  }
  // The name as the call left it in the caller's buffer, never past that
  // buffer's length: a call that failed, or had no room, wrote none.
  const acp_sint32_t sShown = sResult == 0 && aBufferLength > 0 ? ulnTraceTextLength(aName, aBufferLength) : 0;
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0,
                sResult == 0 ? "%-18s| [%2u name: %-20.*s stypePtr: %p]"
                             : "%-18s| [%2u name: %-20.*s stypePtr: %p] fail",
                "ulnDescribeCol", aColumn, sShown, aName != nullptr ? aName : "", static_cast<void*>(aDataType));
  // Failures happen on the sub-statement that ulnStmtGetCurrent returned. Pointing aStmt at it
  // lets a later diagnostic call on aStmt find the record.
  if (sResult != 0 && sStmt != aStmt) {
    aStmt->mCurrentSubStmt = sStmt;  // where GetDiag finds the failure
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// Sends a parameter-info request with argument 0, then flushes and reads replies up to the
// connection timeout. Each reply goes to ulnCallbackParamInfoGetResult, which fills in the IPD.
acp_sint32_t ulnDescribeParamGetIpdInfoFromServer(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt == nullptr || ulnWriteParamInfoGetREQ(aFnContext, aPtContext, 0) != 0) {
    return -1;
  }
  return ulnFlushAndReadProtocol(aFnContext, aPtContext, sStmt->mParentDbc->mConnectionTimeoutUs);
}

namespace {

acp_sint32_t sDescribeParamCore(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint16_t aParam,
                                acp_sint16_t* aDataType, acp_sint32_t* aSize, acp_sint16_t* aDecimalDigits,
                                acp_sint16_t* aNullable) {
  // Parameters are numbered from 1 up to the prepared count. Parameter 0 is always an invalid
  // index here.
  if (aParam == 0 || aParam > aStmt->mParamCount) {
    return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(aParam));
  }
  ulnPtContext* sPt = &aStmt->mParentDbc->mPtContext;
  (void)ulnInitializeProtocolContext(aFnContext, sPt);
  acp_sint32_t sResult = 0;
  ulnDesc* sIpd = ulnStmtGetIpd(aStmt);
  ulnDescRec* sIpdRec = ulnDescGetDescRec(sIpd, aParam);
  ulnDescRec* sApdRec = ulnDescGetDescRec(ulnStmtGetApd(aStmt), aParam);
  // The server is asked only when the IPD or APD record is missing. An existing IPD record is
  // removed first, because the callback skips parameters that already have a record.
  if (sIpdRec == nullptr || sApdRec == nullptr) {
    if (sIpdRec != nullptr) {
      (void)ulnDescRemoveDescRec(sIpd, sIpdRec);
    }
    sResult = ulnDescribeParamGetIpdInfoFromServer(aFnContext, sPt);
    sIpdRec = ulnDescGetDescRec(sIpd, aParam);
    // The server answered but did not describe this parameter, so its record is still missing.
    if (sResult == 0 && sIpdRec == nullptr) {
      sResult = ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnDescribeParamCore");
      sResult = -1;
    }
  }
  if (sResult == 0) {
    const ulnMeta* sMeta = &sIpdRec->mMeta;
    if (aDataType != nullptr) {
      *aDataType = ulnTypeMap_LOB_SQLTYPE(sMeta->mConciseType, ulnDbcGetLongDataCompat(aStmt->mParentDbc));
    }
    // The size reported is the octet length, not the column size. For example, an NCHAR(10) built
    // by the callback gives 30.
    if (aSize != nullptr) *aSize = sMeta->mOctetLength;
    if (aDecimalDigits != nullptr) {
      *aDecimalDigits =
          sMeta->mMTYPE == ULN_MTYPE_NUMBER || sMeta->mMTYPE == ULN_MTYPE_NUMERIC ? sMeta->mScale : 0;
    }
    if (aNullable != nullptr) *aNullable = sMeta->mNullable;
  }
  (void)ulnFinalizeProtocolContext(aFnContext, sPt);
  return sResult;
}

}  // namespace

SQLRETURN ulnDescribeParam(ulnStmt* aStmt, acp_uint16_t aParam, acp_sint16_t* aDataType, acp_sint32_t* aSize,
                           acp_sint16_t* aDecimalDigits, acp_sint16_t* aNullable) {
  ulnStmt* sStmt = aStmt;
  acp_uint16_t sParam = aParam;
  // In sub-statement mode, both the statement and the parameter number are changed to those of the
  // sub-statement that holds the parameter. The trace below still logs the number the caller
  // passed.
  if (ulnObjectIsHandleOf(sStmt, ULN_OBJ_TYPE_STMT) == ACP_TRUE && sStmt->mIsSubStmtMode != 0) {
    ulnStmtAdjustParamNumber(&sStmt, &sParam);
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_DESCRIBEPARAM, ulnObjectOf(sStmt),
                         ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  acp_sint32_t sResult = ulnCompleteDeferredPrepare(&sFnContext, sStmt);
  if (sResult == 0) {
    sResult = sDescribeParamCore(&sFnContext, sStmt, sParam, aDataType, aSize, aDecimalDigits, aNullable);
  }
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0,
                sResult == 0 ? "%-18s| [%2u stypePtr: %p]" : "%-18s| [%2u stypePtr: %p] fail", "ulnDescribeParam",
                aParam, static_cast<void*>(aDataType));
  if (sResult != 0 && sStmt != aStmt) {
    aStmt->mCurrentSubStmt = sStmt;  // where GetDiag finds the failure
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

namespace {

// Rejects a negative buffer length before writing. The string's length comes from its terminator.
acp_sint32_t sText(ulnFnContext* aFnContext, const acp_char_t* aValue, acp_char_t* aText, acp_sint16_t aBufferLength,
                   acp_sint16_t* aTextLength) {
  if (aBufferLength < 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, static_cast<acp_sint32_t>(aBufferLength));
  }
  return ulnDataWriteStringToUserBuffer(aFnContext, aValue, -1, aText, aBufferLength, aTextLength);
}

acp_sint32_t sColAttributeCore(ulnFnContext* aFnContext, ulnStmt* aStmt, acp_uint16_t aColumn, acp_uint16_t aFieldId,
                               acp_char_t* aText, acp_sint16_t aBufferLength, acp_sint16_t* aTextLength,
                               acp_sint32_t* aNumeric) {
  const acp_uint16_t sCount = ulnStmtGetColumnCount(aStmt);
  // Column 0 is accepted only when bookmarks are on. Unlike ulnDescribeCol, a statement with no
  // columns is not reported as a non-cursor here; it fails on the index check instead.
  if ((aColumn == 0 && ulnStmtGetAttrUseBookMarks(aStmt) == SQL_UB_OFF) || aColumn > sCount) {
    return ulnError(aFnContext, ulnErrorCode_InvalidDescIndex, static_cast<acp_sint32_t>(aColumn));
  }
  // Writes the value only when a numeric pointer was given, and returns success either way.
  auto sNumber = [&](acp_sint32_t aValue) {
    if (aNumeric != nullptr) {
      *aNumeric = aValue;
    }
    return 0;
  };
  if (aColumn == 0) {
    const bool sVariable = sVariableBookmark(aStmt);
    // For the bookmark column, only type and octet length are answered (8 or 4 bytes). Any other
    // field returns success without writing anything.
    if (aFieldId == SQL_DESC_TYPE) return sNumber(sVariable ? SQL_BIGINT : SQL_INTEGER);
    if (aFieldId == SQL_DESC_OCTET_LENGTH) return sNumber(sVariable ? 8 : 4);
    return 0;
  }
  if (ulnStmtGetIrd(aStmt) == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnColAttribute");
  }
  ulnDescRec* sRec = ulnStmtGetIrdRec(aStmt, aColumn);
  if (sRec == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnColAttribute2");
  }
  const ulnMeta* sMeta = &sRec->mMeta;
  const acp_uint8_t sCompat = ulnDbcGetLongDataCompat(aStmt->mParentDbc);
  switch (aFieldId) {
    case SQL_DESC_CONCISE_TYPE: return sNumber(ulnTypeMap_LOB_SQLTYPE(sMeta->mConciseType, sCompat));
    case SQL_DESC_DISPLAY_SIZE: return sNumber(sRec->mDisplaySize);
    case SQL_DESC_UNSIGNED: return sNumber(sRec->mUnsigned);
    case SQL_DESC_FIXED_PREC_SCALE: return sNumber(sMeta->mFixedPrecScale);
    // Updatability is reported as a fixed 2, not from the record's mUpdatable.
    case SQL_DESC_UPDATABLE: return sNumber(2);
    case SQL_DESC_AUTO_UNIQUE_VALUE: return sNumber(0);
    case SQL_DESC_CASE_SENSITIVE: return sNumber(ulnTypeIsCaseSensitive(sMeta->mMTYPE));
    case SQL_DESC_SEARCHABLE: return sNumber(sRec->mSearchable);
    case SQL_DESC_TYPE_NAME: case SQL_DESC_LOCAL_TYPE_NAME:
      return sText(aFnContext, sRec->mTypeName, aText, aBufferLength, aTextLength);
    case SQL_DESC_TABLE_NAME: return sText(aFnContext, sRec->mTableName, aText, aBufferLength, aTextLength);
    case SQL_DESC_SCHEMA_NAME: return sText(aFnContext, sRec->mSchemaName, aText, aBufferLength, aTextLength);
    case SQL_DESC_CATALOG_NAME: return sText(aFnContext, sRec->mCatalogName, aText, aBufferLength, aTextLength);
    case SQL_DESC_LABEL: case SQL_DESC_NAME:
      return sText(aFnContext, sRec->mDisplayName, aText, aBufferLength, aTextLength);
    case SQL_DESC_BASE_COLUMN_NAME:
      return sText(aFnContext, sRec->mBaseColumnName, aText, aBufferLength, aTextLength);
    case SQL_DESC_BASE_TABLE_NAME:
      return sText(aFnContext, sRec->mBaseTableName, aText, aBufferLength, aTextLength);
    case SQL_DESC_LITERAL_PREFIX: return sText(aFnContext, sRec->mLiteralPrefix, aText, aBufferLength, aTextLength);
    case SQL_DESC_LITERAL_SUFFIX: return sText(aFnContext, sRec->mLiteralSuffix, aText, aBufferLength, aTextLength);
    case SQL_DESC_NUM_PREC_RADIX: return ulnError(aFnContext, ulnErrorCode_OptionalFeatureNotImplemented);
    case SQL_DESC_COUNT: return sNumber(sCount);
    case SQL_DESC_TYPE: return sNumber(ulnTypeMap_LOB_SQLTYPE(sMeta->mOdbcType, sCompat));
    case SQL_DESC_LENGTH: return sNumber(static_cast<acp_sint32_t>(sMeta->mLength));
    // Precision is the type's column size, not the stored mPrecision field.
    case SQL_DESC_PRECISION: return sNumber(ulnTypeGetColumnSizeOfType(sMeta->mMTYPE, sMeta));
    case SQL_DESC_SCALE: return sNumber(sMeta->mScale);
    case SQL_DESC_NULLABLE: return sNumber(sMeta->mNullable);
    case SQL_DESC_UNNAMED: return sNumber(sRec->mUnnamed);
    case SQL_DESC_OCTET_LENGTH: return sNumber(sMeta->mOctetLength);
    default:
      return ulnError(aFnContext, ulnErrorCode_InvalidDescFieldIdentifier, static_cast<acp_sint32_t>(aFieldId));
  }
}

}  // namespace

// Follows the same shape as ulnDescribeCol: current sub-statement, deferred prepare, core work,
// trace, then recording a failed sub-statement.
SQLRETURN ulnColAttribute(ulnStmt* aStmt, acp_uint16_t aColumn, acp_uint16_t aFieldId, acp_char_t* aText,
                          acp_sint16_t aBufferLength, acp_sint16_t* aTextLength, acp_sint32_t* aNumeric) {
  ulnStmt* sStmt = ulnStmtGetCurrent(aStmt);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_COLATTRIBUTE, ulnObjectOf(sStmt),
                         ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  acp_sint32_t sResult = ulnCompleteDeferredPrepare(&sFnContext, sStmt);
  if (sResult == 0) {
    sResult = sColAttributeCore(&sFnContext, sStmt, aColumn, aFieldId, aText, aBufferLength, aTextLength, aNumeric);
  }
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0,
                sResult == 0 ? "%-18s| [%2u id: %4u]" : "%-18s| [%2u id: %4u] fail", "ulnColAttribute", aColumn,
                aFieldId);
  if (sResult != 0 && sStmt != aStmt) {
    aStmt->mCurrentSubStmt = sStmt;  // where GetDiag finds the failure
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

SQLRETURN ulnNumResultCols(ulnStmt* aStmt, acp_sint16_t* aCount) {
  ulnStmt* sStmt = ulnStmtGetCurrent(aStmt);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_NUMRESULTCOLS, ulnObjectOf(sStmt),
                         ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  acp_sint32_t sResult = ulnCompleteDeferredPrepare(&sFnContext, sStmt);
  // A null output pointer is rejected only after the deferred prepare has run.
  if (sResult == 0 && aCount == nullptr) {
    sResult = ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
  } else if (sResult == 0) {
    *aCount = static_cast<acp_sint16_t>(ulnStmtGetColumnCount(sStmt));
  }
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| [%2d]", "ulnNumResultCols",
                aCount != nullptr ? *aCount : -1);
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// The handle is checked before any function context exists, so a bad handle returns without a
// diagnostic.
SQLRETURN ulnNumParams(ulnStmt* aStmt, acp_sint16_t* aCount) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  acp_sint32_t sSum = 0;
  SQLRETURN sRc = SQL_SUCCESS;
  ulnStmt* sStmt = aStmt;
  // In sub-statement mode, this walks each sub-statement once, starting and ending at aStmt, and
  // adds up their parameter counts. The running total is written after each step. Otherwise the
  // loop runs once for aStmt.
  do {
    ulnFnContext sFnContext;
    ulnInitializeFnContext(&sFnContext, ULN_FID_NUMPARAMS, ulnObjectOf(sStmt), ULN_OBJ_TYPE_STMT);
    if (ulnEnter(&sFnContext, nullptr) != 0) {
      return sFnContext.mSqlReturn;
    }
    acp_sint32_t sResult = ulnCompleteDeferredPrepare(&sFnContext, sStmt);
    if (sResult == 0 && aCount == nullptr) {
      (void)ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
    } else if (sResult == 0) {
      sSum += sStmt->mParamCount;
      *aCount = static_cast<acp_sint16_t>(sSum);
    }
    ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| [%2d]", "ulnNumParams", sSum);
    (void)ulnExit(&sFnContext);
    sRc = sFnContext.mSqlReturn;
    // The walk stops at the first call that does not succeed, and returns that result with the
    // count from the steps before it.
    if (!SQL_SUCCEEDED(sRc)) {
      break;
    }
    sStmt = aStmt->mIsSubStmtMode != 0 ? ulnStmtGetNextSubStmt(sStmt) : aStmt;
  } while (sStmt != aStmt);
  return sRc;
}
