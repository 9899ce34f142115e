// Preparing statements and the query-text scanners and builders: see
// ulnPrepare.h.
#include "ulnPrepare.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cmbEndian.h"
#include "ulnAnalyzeStmt.h"
#include "ulnCharSet.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnLock.h"
#include "ulnEscape.h"
#include "ulnStateMachine.h"
#include "ulnLobCache.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnPrepare"

namespace {

// Also counts form feed and vertical tab as white, which the comment skipper below does not.
bool sWhite(acp_char_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
acp_char_t sLower(acp_char_t c) { return c >= 'A' && c <= 'Z' ? static_cast<acp_char_t>(c - 'A' + 'a') : c; }

// The aCount characters at aText equal the lower-case aWord, ignoring case.
bool sKeyword(const acp_char_t* aText, const acp_char_t* aWord, acp_sint32_t aCount) {
  for (acp_sint32_t i = 0; i < aCount; i++) {
    if (sLower(aText[i]) != aWord[i]) {
      return false;
    }
  }
  return true;
}

// Past a quoted part starting at aAt (the quote): the position after its
// closing quote, or the length.
acp_sint32_t sSkipQuoted(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aAt) {
  // No escape is recognised inside the quotes. A doubled quote such as 'it''s' ends one part and
  // starts the next, so the scan still ends after the last quote.
  const acp_char_t sQuote = aText[aAt];
  acp_sint32_t i = aAt + 1;
  while (i < aLength && aText[i] != sQuote) {
    i++;
  }
  return i < aLength ? i + 1 : aLength;
}

// Returns the position of the CR or LF itself, or aLength, so the caller's loop then skips the
// line end as white space.
acp_sint32_t sSkipToLineEnd(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aAt) {
  acp_sint32_t i = aAt;
  while (i < aLength && aText[i] != '\n' && aText[i] != '\r') {
    i++;
  }
  return i;
}

acp_sint32_t sSkipBlockComment(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aAt) {
  acp_sint32_t i = aAt + 2;
  while (i + 1 < aLength && !(aText[i] == '*' && aText[i + 1] == '/')) {
    i++;
  }
  return i + 1 < aLength ? i + 2 : aLength;
}

// The part ends at the first ')' after aAt; a '(' met on the way is not counted.
acp_sint32_t sSkipParenthesis(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aAt) {
  acp_sint32_t i = aAt + 1;
  while (i < aLength && aText[i] != ')') {
    i++;
  }
  return i < aLength ? i + 1 : aLength;
}

// The handle's object is used as a statement with no type check, so only statement contexts may be
// passed.
ulnStmt* sStmtOf(ulnFnContext* aFnContext) { return reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj); }

acp_sint32_t sOptionChanged(ulnFnContext* aFnContext, const acp_char_t* aText) {
  return ulnError(aFnContext, ulnErrorCode_OptionValueChanged, aText);
}

// Result nodes are moved to the free list for reuse, not freed. The current result is cleared
// because it pointed into the released list.
void sReleaseResults(ulnStmt* aStmt) {
  while (acpListIsEmpty(&aStmt->mResultList) == ACP_FALSE) {
    acp_list_node_t* sNode = acpListGetFirstNode(&aStmt->mResultList);
    acpListDeleteNode(sNode);
    acpListAppendNode(&aStmt->mResultFreeList, sNode);
  }
  aStmt->mCurrentResult = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scanners

acp_sint32_t ulnPrepIndexOfNonWhitespaceAndComment(const acp_char_t* aText, acp_sint32_t aLength,
                                                   acp_sint32_t aStart) {
  acp_sint32_t i = aStart;
  while (i < aLength) {
    const acp_char_t c = aText[i];
    const acp_char_t sNext = i + 1 < aLength ? aText[i + 1] : '\0';
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      i++;
    } else if (c == '"' || c == '\'') {
      i = sSkipQuoted(aText, aLength, i);
    } else if (c == '(') {
      i = sSkipParenthesis(aText, aLength, i);
    } else if ((c == '-' && sNext == '-') || (c == '/' && sNext == '/')) {
      i = sSkipToLineEnd(aText, aLength, i);
    } else if (c == '/' && sNext == '*') {
      i = sSkipBlockComment(aText, aLength, i);
    } else if (c == '-' || c == '/') {
      i++;
    } else {
      return i;
    }
  }
  return aLength;
}

acp_sint32_t ulnPrepIndexOfSelect(const acp_char_t* aText, acp_sint32_t aLength) {
  const acp_sint32_t p = ulnPrepIndexOfNonWhitespaceAndComment(aText, aLength, 0);
  // Requires p + 6 < aLength, so at least one character must follow the six letters. A text that
  // is exactly "select" is not a query. Only those six letters are compared.
  return p + 6 < aLength && sKeyword(aText + p, "select", 6) ? p : -1;
}

acp_bool_t ulnPrepIsSelect(const acp_char_t* aText, acp_sint32_t aLength) {
  return ulnPrepIndexOfSelect(aText, aLength) != -1 ? ACP_TRUE : ACP_FALSE;
}

// Quoted and parenthesised parts and comments are skipped, so a FROM inside a string or a subquery
// is not found.
acp_sint32_t ulnPrepIndexOfFrom(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aStart) {
  acp_sint32_t i = aStart;
  while (i < aLength) {
    const acp_char_t c = aText[i];
    const acp_char_t sNext = i + 1 < aLength ? aText[i + 1] : '\0';
    if (c == '"' || c == '\'') {
      i = sSkipQuoted(aText, aLength, i);
      continue;
    }
    if (c == '(') {
      i = sSkipParenthesis(aText, aLength, i);
      continue;
    }
    if ((c == '-' && sNext == '-') || (c == '/' && sNext == '/')) {
      i = sSkipToLineEnd(aText, aLength, i);
      continue;
    }
    if (c == '/' && sNext == '*') {
      i = sSkipBlockComment(aText, aLength, i);
      continue;
    }
    // The word must not start the text and must leave at least two characters after "from" (i + 5
    // < aLength). For "select a from t", 'f' at 9 passes with length 15.
    if ((c == 'F' || c == 'f') && i > 0 && i + 5 < aLength) {
      const acp_char_t sBefore = aText[i - 1];
      const acp_char_t sAfter = aText[i + 4];
      // Both neighbours must be separators: before it white space, a quote, ')' or '/'; after it
      // white space, '/', '"', '-' or '('.
      if ((sWhite(sBefore) || sBefore == '"' || sBefore == '\'' || sBefore == ')' || sBefore == '/') &&
          sKeyword(aText + i + 1, "rom", 3) &&
          (sWhite(sAfter) || sAfter == '/' || sAfter == '"' || sAfter == '-' || sAfter == '(')) {
        return i;
      }
    }
    i++;
  }
  return -1;
}

acp_sint32_t ulnPrepIndexOfNonSpace(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aStart) {
  for (acp_sint32_t i = aStart; i < aLength; i++) {
    if (!sWhite(aText[i])) {
      return i;
    }
  }
  // Unlike ulnPrepIndexOfNonWhitespaceAndComment, nothing found gives -1, not aLength.
  return -1;
}

// Skips leading white space, then letters, digits, '.', '_' and double-quoted parts. For ` "My
// Tab".x y` it returns the position of the space before y.
acp_sint32_t ulnPrepIndexOfIdEnd(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aStart) {
  acp_sint32_t i = ulnPrepIndexOfNonSpace(aText, aLength, aStart);
  if (i < 0) {
    return -1;
  }
  while (i < aLength) {
    const acp_char_t c = aText[i];
    if (c == '"') {
      i = sSkipQuoted(aText, aLength, i);
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_') {
      i++;
    } else {
      break;
    }
  }
  return i;
}

// Returns the end of the table name after FROM, extended over an alias. "from t where" ends after
// t, "from t a where" and "from t as a" end after a, and "from t, u" ends after t.
acp_sint32_t ulnPrepIndexOfFromEnd(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t aStart) {
  const acp_sint32_t sFrom = ulnPrepIndexOfFrom(aText, aLength, aStart);
  if (sFrom < 0) {
    return -1;
  }
  const acp_sint32_t t = ulnPrepIndexOfIdEnd(aText, aLength, sFrom + 4);
  if (t < 0) {
    return -1;
  }
  // A table name at the text end, before ';' or before a NUL ends the clause at once.
  if (t >= aLength || aText[t] == ';' || aText[t] == '\0') {
    return t;
  }
  const acp_sint32_t sWordStart = ulnPrepIndexOfNonSpace(aText, aLength, t);
  // Only white space after the name gives -1, which the rowset builder treats as a failure.
  if (sWordStart < 0) {
    return -1;
  }
  const acp_sint32_t sWordEnd = ulnPrepIndexOfIdEnd(aText, aLength, sWordStart);
  const acp_sint32_t sWordLength = sWordEnd - sWordStart;
  const acp_char_t* w = aText + sWordStart;
  // A word of a listed length that is not one of the clause keywords is taken as the alias.
  switch (sWordLength) {
    case 2:
      if (sKeyword(w, "as", 2)) {
        // After AS, the alias that follows ends the clause.
        return ulnPrepIndexOfIdEnd(aText, aLength, sWordEnd);
      }
      return t;
    case 3:
      return sKeyword(w, "for", 3) ? t : sWordEnd;
    case 5:
      for (const acp_char_t* sKey : {"where", "group", "union", "minus", "start", "order", "limit"}) {
        if (sKeyword(w, sKey, 5)) {
          return t;
        }
      }
      return sWordEnd;
    case 6:
      return sKeyword(w, "having", 6) ? t : sWordEnd;
    case 7:
      return sKeyword(w, "connect", 7) ? t : sWordEnd;
    case 9:
      return sKeyword(w, "intersect", 9) ? t : sWordEnd;
    default:
      // A zero-length word, such as ',' or '(', keeps the end at the table name. Any other word is
      // an alias.
      return sWordLength > 0 ? sWordEnd : t;
  }
}

acp_sint32_t ulnPrepIsCreateOfProcOrFunc(const acp_char_t* aText, acp_sint32_t aLength, acp_bool_t* aIsCreate) {
  // Only a null text or a negative length gives -1. Every other outcome is 0, with the answer in
  // *aIsCreate, which must therefore be writable.
  if (aText == nullptr || aLength < 0) {
    return -1;
  }
  *aIsCreate = ACP_FALSE;
  acp_sint32_t p = ulnPrepIndexOfNonWhitespaceAndComment(aText, aLength, 0);
  // "create" must be followed by a space character specifically, and at least 8 characters must
  // remain.
  if (aLength - p < 8 || !sKeyword(aText + p, "create ", 7)) {
    return 0;
  }
  p = ulnPrepIndexOfNonWhitespaceAndComment(aText, aLength, p + 7);
  // Fewer than 10 characters after CREATE are never counted as a procedure or function.
  if (aLength - p < 10) {
    return 0;
  }
  // Any "or " counts, without checking what follows it, so CREATE OR REPLACE of any object sets
  // the flag.
  if (sKeyword(aText + p, "or ", 3) || sKeyword(aText + p, "procedure ", 10) ||
      (aLength - p >= 9 && sKeyword(aText + p, "function ", 9))) {
    *aIsCreate = ACP_TRUE;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Builders

acp_sint32_t ulnPrepBuildSelectForChkErr(acp_char_t* aBuffer, acp_uint32_t aCapacity, acp_uint32_t* aLength,
                                         const acp_char_t* aText, acp_sint32_t aTextLength) {
  // Everything before SELECT, including comments, is dropped and the keyword is replaced. For
  // example, "select a from t" (15) gives "SELECT _PROWID, a from t" with length 24.
  const acp_sint32_t sSelect = ulnPrepIndexOfSelect(aText, aTextLength);
  if (sSelect < 0) {
    return -1;
  }
  const acp_uint32_t sPart = static_cast<acp_uint32_t>(aTextLength - sSelect - 6);
  // Needs 15 prefix bytes, the rest of the text, and the terminator, which is sPart + 16.
  if (sPart + 16 > aCapacity) {
    return -1;
  }
  std::memcpy(aBuffer, "SELECT _PROWID,", 15);
  std::memcpy(aBuffer + 15, aText + sSelect + 6, sPart);
  aBuffer[15 + sPart] = '\0';
  *aLength = 15 + sPart;
  return 0;
}

// Keeps the text from FROM onward after a fixed prefix. For example, "select a from t" gives
// "SELECT _PROWID from t" with length 21.
acp_sint32_t ulnPrepBuildSelectForKeyset(acp_char_t* aBuffer, acp_uint32_t aCapacity, acp_uint32_t* aLength,
                                         const acp_char_t* aText, acp_sint32_t aTextLength) {
  const acp_sint32_t sFrom = ulnPrepIndexOfFrom(aText, aTextLength, 0);
  if (sFrom < 0) {
    return -1;
  }
  const acp_uint32_t sPart = static_cast<acp_uint32_t>(aTextLength - sFrom);
  if (sPart + 16 > aCapacity) {
    return -1;
  }
  std::memcpy(aBuffer, "SELECT _PROWID ", 15);
  std::memcpy(aBuffer + 15, aText + sFrom, sPart);
  aBuffer[15 + sPart] = '\0';
  *aLength = 15 + sPart;
  return 0;
}

// Builds into mQstrForRowset the select list, the table and its alias, then " WHERE _PROWID IN
// (?". Anything after the table, such as an original WHERE, is dropped. For "select a from t where
// x=1", sEnd is 15 and sPart is 9, giving a base of length 44.
acp_sint32_t ulnPrepBuildSelectBaseForRowset(ulnFnContext* aFnContext, const acp_char_t* aText,
                                             acp_sint32_t aLength) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  const acp_sint32_t sSelect = ulnPrepIndexOfSelect(aText, aLength);
  if (sSelect < 0) {
    return -1;
  }
  const acp_sint32_t sEnd = ulnPrepIndexOfFromEnd(aText, aLength, sSelect + 6);
  if (sEnd < 0) {
    return -1;
  }
  const acp_uint32_t sPart = static_cast<acp_uint32_t>(sEnd - sSelect - 6);
  // A row-set size of 0 is sized as 1.
  const acp_uint32_t sRows = sStmt->mAttrRowsetSize > 0 ? sStmt->mAttrRowsetSize : 1;
  // Reserves the base, 3 bytes per ", ?" for every row, the closing parenthesis and the
  // terminator.
  if (ulnStmtEnsureReallocQstrForRowset(sStmt, sPart + 3 * sRows + 34 + 1) != 0) {
    return -1;
  }
  acp_char_t* sOut = sStmt->mQstrForRowset;
  std::memcpy(sOut, "SELECT _PROWID,", 15);
  std::memcpy(sOut + 15, aText + sSelect + 6, sPart);
  // The 20 bytes are exactly " WHERE _PROWID IN (?", which is left open so
  // ulnPrepBuildSelectForRowset can add markers.
  std::memcpy(sOut + 15 + sPart, " WHERE _PROWID IN (?", 20);
  sOut[sPart + 35] = '\0';
  sStmt->mQstrForRowsetBaseLen = sPart + 35;
  sStmt->mQstrForRowsetLen = sPart + 35;
  // A count of 0 makes the next ulnPrepBuildSelectForRowset call with a positive count rebuild the
  // tail.
  sStmt->mQstrForRowsetParamCount = 0;
  return 0;
}

// Appends aRowCount - 1 copies of ", ?" and a ')' to the base. For a base of 44 and 3 rows, the
// text is "...IN (?, ?, ?)" with length 51.
acp_sint32_t ulnPrepBuildSelectForRowset(ulnFnContext* aFnContext, acp_uint32_t aRowCount) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  // The tail already holds this many markers, so it is reused as it is.
  if (aRowCount == sStmt->mQstrForRowsetParamCount) {
    return 0;
  }
  const acp_uint32_t sBase = sStmt->mQstrForRowsetBaseLen;
  const acp_uint32_t sExtra = aRowCount > 0 ? 3 * (aRowCount - 1) : 0;
  // Room for the base, the extra markers, ')' and the terminator.
  if (ulnStmtEnsureReallocQstrForRowset(sStmt, sBase + sExtra + 2) != 0) {
    return -1;
  }
  acp_char_t* sAt = sStmt->mQstrForRowset + sBase;
  for (acp_uint32_t i = 1; i < aRowCount; i++) {
    std::memcpy(sAt, ", ?", 3);
    sAt += 3;
  }
  *sAt++ = ')';
  *sAt = '\0';
  sStmt->mQstrForRowsetLen = sBase + sExtra + 1;
  sStmt->mQstrForRowsetParamCount = aRowCount;
  return 0;
}

namespace {

// The base column name of result column aColumn, or NULL when it has none.
const acp_char_t* sBaseName(ulnStmt* aStmt, acp_uint16_t aColumn) {
  ulnDescRec* sRec = ulnStmtGetIrdRec(aStmt, aColumn);
  if (sRec == nullptr || sRec->mBaseColumnName == nullptr || sRec->mBaseColumnName[0] == '\0') {
    return nullptr;
  }
  return sRec->mBaseColumnName;
}

// Writes with no bound and no terminator. Callers size the buffer beforehand and terminate it
// themselves.
struct sTextOut {
  acp_char_t* mAt;
  void put(const acp_char_t* aText) {
    const acp_size_t n = std::strlen(aText);
    std::memcpy(mAt, aText, n);
    mAt += n;
  }
};

// Room for the column names as they are (the fixed sizing assumes names of
// about 40 bytes; longer ones must fit too).
acp_uint32_t sNamesRoom(ulnStmt* aStmt, const acp_uint32_t* aIgnore, acp_uint16_t aCount, bool* aMissing) {
  acp_uint32_t sRoom = 0;
  *aMissing = false;
  for (acp_uint32_t i = 1; i <= aCount; i++) {
    if (aIgnore != nullptr && aIgnore[i - 1] == 1) {
      continue;
    }
    const acp_char_t* sName = sBaseName(aStmt, i);
    if (sName == nullptr) {
      *aMissing = true;
      return 0;
    }
    sRoom += static_cast<acp_uint32_t>(std::strlen(sName)) + 12;
  }
  return sRoom;
}

}  // namespace

// Builds `UPDATE t SET "a" = ?, "b" = ? WHERE _PROWID = ?` into mQstrForUpdate. A column whose
// aIgnore entry is 1 is left out.
acp_sint32_t ulnPrepBuildUpdateQstr(ulnFnContext* aFnContext, const acp_uint32_t* aIgnore) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (ulnStmtBuildTableNameForUpdate(sStmt) != 0) {
    return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  const acp_uint16_t sCount = ulnStmtGetColumnCount(sStmt);
  bool sMissing = false;
  const acp_uint32_t sNames = sNamesRoom(sStmt, aIgnore, sCount, &sMissing);
  if (sMissing) {
    return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  // Takes the larger of two sizes: a fixed 52 bytes per column, or the measured names. For a
  // one-byte table and 2 columns, the fixed size is 1 + 26 + 104 = 131.
  const acp_uint32_t sFixed = sStmt->mTableNameForUpdateLen + 26 + 52u * sCount;
  if (ulnStmtEnsureAllocQstrForUpdate(sStmt, sFixed > sNames + sStmt->mTableNameForUpdateLen + 26
                                                  ? sFixed
                                                  : sNames + sStmt->mTableNameForUpdateLen + 26) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnPrepBuildUpdateQstr");
  }
  sTextOut sOut{sStmt->mQstrForUpdate};
  sOut.put("UPDATE ");
  sOut.put(sStmt->mTableNameForUpdate);
  bool sFirst = true;
  for (acp_uint32_t i = 1; i <= sCount; i++) {
    if (aIgnore != nullptr && aIgnore[i - 1] == 1) {
      continue;
    }
    sOut.put(sFirst ? " SET \"" : ", \"");
    sOut.put(sBaseName(sStmt, i));
    sOut.put("\" = ?");
    sFirst = false;
  }
  sOut.put(" WHERE _PROWID = ?");
  *sOut.mAt = '\0';
  // The length excludes the terminator.
  sStmt->mQstrForUpdateLen = static_cast<acp_uint32_t>(sOut.mAt - sStmt->mQstrForUpdate);
  return 0;
}

acp_sint32_t ulnPrepBuildDeleteQstr(ulnFnContext* aFnContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  // Built once per prepare: ulnPrepareCore sets the length back to 0, which makes the next call
  // rebuild it.
  if (sStmt->mQstrForDeleteLen != 0) {
    return 0;
  }
  if (ulnStmtBuildTableNameForUpdate(sStmt) != 0) {
    return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  // "DELETE FROM " (12 bytes) and " WHERE _PROWID = ?" (18 bytes) make 30, plus the terminator.
  const acp_uint32_t sSize = sStmt->mTableNameForUpdateLen + 31;
  if (ulnStmtEnsureAllocQstrForDelete(sStmt, sSize) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnPrepBuildDeleteQstr");
  }
  snprintf(sStmt->mQstrForDelete, sSize, "DELETE FROM %s WHERE _PROWID = ?", sStmt->mTableNameForUpdate);
  sStmt->mQstrForDeleteLen = sStmt->mTableNameForUpdateLen + 30;
  return 0;
}

// Builds `INSERT INTO t ("a","b") VALUES (?, ?)` in the same buffer as the UPDATE text, so each
// replaces the other. There is one marker per included column.
acp_sint32_t ulnPrepBuildInsertQstr(ulnFnContext* aFnContext, const acp_uint32_t* aIgnore) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (ulnStmtBuildTableNameForUpdate(sStmt) != 0) {
    return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  const acp_uint16_t sCount = ulnStmtGetColumnCount(sStmt);
  bool sMissing = false;
  const acp_uint32_t sNames = sNamesRoom(sStmt, aIgnore, sCount, &sMissing);
  if (sMissing) {
    return ulnError(aFnContext, ulnErrorCode_FunctionSequenceError);
  }
  // The fixed estimate is 47 bytes per column after the first.
  const acp_uint32_t sFixed = (sCount > 0 ? sCount - 1u : 0u) * 47 + sStmt->mTableNameForUpdateLen + 29;
  const acp_uint32_t sNeeded = sNames + sStmt->mTableNameForUpdateLen + 29;
  if (ulnStmtEnsureAllocQstrForUpdate(sStmt, sFixed > sNeeded ? sFixed : sNeeded) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnPrepBuildUpdateQstr");
  }
  sTextOut sOut{sStmt->mQstrForUpdate};
  sOut.put("INSERT INTO ");
  sOut.put(sStmt->mTableNameForUpdate);
  sOut.put(" (");
  acp_uint32_t sIncluded = 0;
  for (acp_uint32_t i = 1; i <= sCount; i++) {
    if (aIgnore != nullptr && aIgnore[i - 1] == 1) {
      continue;
    }
    sOut.put(sIncluded == 0 ? "\"" : ",\"");
    sOut.put(sBaseName(sStmt, i));
    sOut.put("\"");
    sIncluded++;
  }
  sOut.put(") VALUES (?");
  for (acp_uint32_t i = 1; i < sIncluded; i++) {
    sOut.put(", ?");
  }
  sOut.put(")");
  *sOut.mAt = '\0';
  sStmt->mQstrForUpdateLen = static_cast<acp_uint32_t>(sOut.mAt - sStmt->mQstrForUpdate);
  return 0;
}

// The described IRD moves to mKeysetIrd and a fresh IRD takes its place, keeping the user's
// pointers, array size and bind type. An older keyset IRD is destroyed first so only one is kept.
acp_sint32_t ulnPrepBackupColumnInfo(ulnFnContext* aFnContext) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  if (sStmt->mKeysetIrd != nullptr) {
    if (ulnDescDestroy(sStmt->mKeysetIrd) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnPrepBuildColNames");
    }
    sStmt->mKeysetIrd = nullptr;
  }
  ulnDesc* sBackup = sStmt->mAttrIrd;
  ulnDesc* sNew = nullptr;
  if (ulnDescCreate(&sStmt->mObj, &sNew, ULN_DESC_TYPE_IRD, SQL_DESC_ALLOC_AUTO) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "PrepareCore");
  }
  ulnDescInitialize(sNew, &sStmt->mObj);
  ulnDescInitializeUserPart(sNew);
  sNew->mRowsProcessedPtr = sBackup->mRowsProcessedPtr;
  sNew->mArrayStatusPtr = sBackup->mArrayStatusPtr;
  sNew->mBindOffsetPtr = sBackup->mBindOffsetPtr;
  sNew->mArraySize = sBackup->mArraySize;
  sNew->mBindType = sBackup->mBindType;
  sNew->mStmt = sBackup->mStmt;
  sStmt->mKeysetIrd = sBackup;
  sStmt->mAttrIrd = sNew;
  return 0;
}

// ---------------------------------------------------------------------------
// Text conversion, downgrades, the prepare result

acp_sint32_t ulnPrepDoText(ulnFnContext* aFnContext, ulnEscape* aEscape, ulnCharSet* aCharSet,
                           const acp_char_t* aText, acp_sint32_t aLength) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  // An empty text or a missing connection gives -1 without posting a diagnostic here.
  if (sDbc == nullptr || aLength < 1) {
    return -1;
  }
  if (ulnCharSetConvert(aCharSet, aFnContext, nullptr, sDbc->mClientCharsetLangModule, sDbc->mCharsetLangModule,
                        aText, aLength, ULN_CHARSET_CONVERT_ENDIAN_SOURCE) != 0) {
    return -1;
  }
  // The converted text is passed to the escape translator. The result is read back with
  // ulnEscapeUnescapedSql.
  if (ulnEscapeUnescapeByLen(aEscape, reinterpret_cast<const acp_char_t*>(ulnCharSetGetConvertedText(aCharSet)),
                             ulnCharSetGetConvertedTextLen(aCharSet)) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnPrepDoText");
    return -1;
  }
  return 0;
}

acp_sint32_t ulnPrepDoTextNchar(ulnFnContext* aFnContext, ulnEscape* aEscape, ulnCharSet* aCharSet,
                                const acp_char_t* aText, acp_sint32_t aLength) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc == nullptr || aLength < 1) {
    return -1;
  }
  // Uses the N-literal conversion from the client set to the database set in place of the plain
  // conversion.
  if (ulnCharSetConvertNLiteral(aCharSet, aFnContext, sDbc->mClientCharsetLangModule, sDbc->mCharsetLangModule,
                                aText, aLength) != 0) {
    return -1;
  }
  if (ulnEscapeUnescapeByLen(aEscape, reinterpret_cast<const acp_char_t*>(ulnCharSetGetConvertedText(aCharSet)),
                             ulnCharSetGetConvertedTextLen(aCharSet)) != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnPrepDoTextNchar");
    return -1;
  }
  return 0;
}

// Index 0 is the plain conversion and index 1 the N-literal one, chosen by the connection's
// mNlsNcharLiteralReplace.
const ulnPrepDoTextFunc ulnPrepareReplaceMap[2] = {ulnPrepDoText, ulnPrepDoTextNchar};

// Brings the cursor attributes into a combination this code accepts, posting an option-changed
// notice for each change. A scrollable insensitive non-static cursor becomes static and read-only.
// A non-scrollable cursor becomes forward-only.
void ulnPrepPreDowngrade(ulnFnContext* aFnContext) {
  ulnCursor* sCursor = &sStmtOf(aFnContext)->mCursor;
  if (sCursor->mScrollable == SQL_SCROLLABLE) {
    if (sCursor->mSensitivity == SQL_INSENSITIVE && sCursor->mCursorType != SQL_CURSOR_STATIC) {
      sCursor->mCursorType = SQL_CURSOR_STATIC;
      sCursor->mConcurrency = SQL_CONCUR_READ_ONLY;
      (void)sOptionChanged(aFnContext, "SQL_ATTR_CURSOR_TYPE downgraded to SQL_CURSOR_STATIC");
    }
  } else if (sCursor->mCursorType != SQL_CURSOR_FORWARD_ONLY) {
    sCursor->mCursorType = SQL_CURSOR_FORWARD_ONLY;
    (void)sOptionChanged(aFnContext, "SQL_ATTR_CURSOR_TYPE downgraded to SQL_CURSOR_FORWARD_ONLY");
  }
  // Forward-only and static cursors are always insensitive and read-only.
  if (sCursor->mCursorType == SQL_CURSOR_FORWARD_ONLY || sCursor->mCursorType == SQL_CURSOR_STATIC) {
    if (sCursor->mSensitivity != SQL_INSENSITIVE) {
      sCursor->mSensitivity = SQL_INSENSITIVE;
      (void)sOptionChanged(aFnContext, "SQL_ATTR_CURSOR_SENSITIVITY changed to SQL_INSENSITIVE");
    }
    if (sCursor->mConcurrency != SQL_CONCUR_READ_ONLY) {
      sCursor->mConcurrency = SQL_CONCUR_READ_ONLY;
      (void)sOptionChanged(aFnContext, "SQL_ATTR_CONCURRENCY changed to SQL_CONCUR_READ_ONLY");
    }
  } else if (sCursor->mConcurrency != SQL_CONCUR_READ_ONLY && sCursor->mConcurrency != SQL_CONCUR_ROWVER) {
    sCursor->mConcurrency = SQL_CONCUR_ROWVER;
    (void)sOptionChanged(aFnContext, "SQL_ATTR_CONCURRENCY changed to SQL_CONCUR_ROWVER");
  }
}

// Applied when the keyset queries cannot be prepared. It sets the cursor to static, insensitive
// and read-only, and posts one notice.
void ulnPrepPostDowngrade(ulnFnContext* aFnContext) {
  ulnCursor* sCursor = &sStmtOf(aFnContext)->mCursor;
  sCursor->mCursorType = SQL_CURSOR_STATIC;
  sCursor->mSensitivity = SQL_INSENSITIVE;
  sCursor->mConcurrency = SQL_CONCUR_READ_ONLY;
  (void)sOptionChanged(aFnContext, "SQL_ATTR_CURSOR_TYPE downgraded to SQL_CURSOR_STATIC");
}

ACI_RC ulnCallbackPrepareResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  // The answer is 12 bytes: a u32 statement id, a u32 statement type, a u16 parameter count and a
  // u16 result-set count.
  if (ulnReadBlockHas(aPtContext, 12) == ACP_FALSE) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackPrepareResult");
    return ACI_FAILURE;
  }
  cmbBlock* sBlock = aPtContext->mReadBlock;
  const acp_uint8_t* sAt = sBlock->mData + sBlock->mCursor;
  const acp_uint32_t sStatementID = cmbGetU32(sAt);
  const acp_uint32_t sStatementType = cmbGetU32(sAt + 4);
  const acp_uint16_t sParamCount = cmbGetU16(sAt + 8);
  const acp_uint16_t sResultSetCount = cmbGetU16(sAt + 10);
  // The cursor advances before the handle check, so the block stays in step even when the object
  // is not a statement.
  sBlock->mCursor = static_cast<acp_uint16_t>(sBlock->mCursor + 12);
  ulnObject* sObj = sFnContext->mHandle.mObj;
  if (sObj == nullptr || ulnObjectGetType(sObj) != ULN_OBJ_TYPE_STMT) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError,
                   "CallbackPrepareResult, Object is not a STMT handle.");
    return ACI_SUCCESS;
  }
  ulnStmt* sStmt = reinterpret_cast<ulnStmt*>(sObj);
  sReleaseResults(sStmt);
  sStmt->mCurrentResultSetID = 0;
  sStmt->mIsPrepared = 1;
  // A cancel from another thread reads the id without the lock.
  ulnBusyStore(&sStmt->mStatementID, sStatementID);
  sStmt->mStatementType = sStatementType;
  sStmt->mParamCount = sParamCount;
  sStmt->mResultSetCount = sResultSetCount;
  // Any result set makes the statement a query. Otherwise it reports row counts.
  sStmt->mResultType = sResultSetCount > 0 ? ULN_RESULT_TYPE_RESULTSET : ULN_RESULT_TYPE_ROWCOUNT;
  // With deferred prepare, the state function stored by ulnPrepareCore runs now that the answer
  // has arrived. It runs at the exit point, and the previous mWhere is restored afterwards.
  if (sStmt->mAttrDeferredPrepare == 1 && sStmt->mDeferredPrepareStateFunc != nullptr) {
    const acp_uint32_t sWhere = sFnContext->mWhere;
    sFnContext->mWhere = ULN_STATE_EXIT_POINT;
    (void)reinterpret_cast<ulnStateFunc*>(sStmt->mDeferredPrepareStateFunc)(sFnContext);
    sFnContext->mWhere = sWhere;
  }
  return ACI_SUCCESS;
}

// ---------------------------------------------------------------------------
// Prepare

acp_sint32_t ulnPrepCheckArgs(ulnFnContext* aFnContext, const acp_char_t* aText, acp_sint32_t aLength) {
  if (aText == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  // SQL_NTS is measured with strlen. Any length below 1, including other negative values, is
  // refused with the measured length.
  const acp_sint32_t sLength = aLength == SQL_NTS ? static_cast<acp_sint32_t>(std::strlen(aText)) : aLength;
  if (sLength < 1) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, sLength);
  }
  return 0;
}

// Splits off the first statement of *aRest. On success *aText and *aLength describe it, and *aRest
// moves to the next statement or becomes null. For "a; b;" the first call gives "a" (1) with rest
// "b;" (2), and the second gives "b" (1) with a null rest.
acp_sint32_t ulnPrepParseQueryStr(ulnFnContext* aFnContext, const acp_char_t** aText, acp_sint32_t* aLength,
                                  const acp_char_t** aRest, acp_sint32_t* aRestLength) {
  (void)aFnContext;
  if (*aRest == nullptr) {
    return -1;
  }
  const acp_char_t* sStart = *aRest;
  acp_sint32_t sLength = *aRestLength == SQL_NTS ? static_cast<acp_sint32_t>(std::strlen(sStart)) : *aRestLength;
  *aText = sStart;
  acp_bool_t sCreate = ACP_FALSE;
  (void)ulnPrepIsCreateOfProcOrFunc(sStart, sLength, &sCreate);
  // A CREATE PROCEDURE or FUNCTION text is never split, since its body may hold ';'.
  if (sCreate == ACP_TRUE) {
    *aLength = sLength;
    *aRest = nullptr;
    *aRestLength = 0;
    return 0;
  }
  acp_sint32_t i = 0;
  while (i < sLength && sStart[i] != '\0') {
    const acp_char_t c = sStart[i];
    if (c == '\'' || c == '"') {
      i = sSkipQuoted(sStart, sLength, i);
    } else if (c == '/') {
      // Jumps past the comment and any white space, quoted or parenthesised parts that follow it,
      // so a ';' inside those is not a split point.
      const acp_sint32_t sNext = ulnPrepIndexOfNonWhitespaceAndComment(sStart, sLength, i);
      i = sNext > i ? sNext : i + 1;
    } else if (c == ';') {
      *aLength = i;
      acp_sint32_t j = i;
      // Further ';' and white space are skipped, so empty statements between separators are not
      // handed back.
      while (j < sLength && (sStart[j] == ';' || sWhite(sStart[j]))) {
        j++;
      }
      if (j >= sLength || sStart[j] == '\0') {
        *aRest = nullptr;
        *aRestLength = 0;
      } else {
        *aRest = sStart + j;
        *aRestLength = sLength - j;
      }
      return 0;
    } else {
      i++;
    }
  }
  *aLength = i;
  *aRest = nullptr;
  *aRestLength = 0;
  return 0;
}

namespace {

// One conversion and translation of aText, then the prepare request.
acp_sint32_t sWritePrepare(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnDbc* aDbc, ulnStmt* aStmt,
                           const acp_char_t* aText, acp_sint32_t aLength, acp_uint8_t aMode) {
  // The escape and character-set state are local and finalized on every path, including a failed
  // conversion.
  ulnEscape sEscape;
  ulnCharSet sCharSet;
  ulnEscapeInitialize(&sEscape);
  ulnCharSetInitialize(&sCharSet);
  acp_sint32_t sResult =
      ulnPrepareReplaceMap[aDbc->mNlsNcharLiteralReplace == 1 ? 1 : 0](aFnContext, &sEscape, &sCharSet, aText,
                                                                       aLength);
  if (sResult == 0) {
    const acp_char_t* sSql = ulnEscapeUnescapedSql(&sEscape);
    const acp_uint32_t sSqlLength = static_cast<acp_uint32_t>(ulnEscapeUnescapedLen(&sEscape));
    // Direct mode on a statement with no server id yet uses the by-CID request. Otherwise the
    // plain prepare request carries the direct flag.
    if ((aMode & ULN_PREPARE_MODE_DIRECT) != 0 && aStmt->mStatementID == 0) {
      sResult = ulnWritePrepareByCIDREQ(aFnContext, aPtContext, sSql, sSqlLength);
    } else {
      sResult = ulnWritePrepareREQ(aFnContext, aPtContext, sSql, sSqlLength,
                                   static_cast<acp_uint8_t>(aMode & ULN_PREPARE_MODE_DIRECT));
    }
  }
  ulnCharSetFinalize(&sCharSet);
  ulnEscapeFinalize(&sEscape);
  return sResult;
}

// The statement's description and counters back to "nothing prepared".
acp_sint32_t sResetForPrepare(ulnFnContext* aFnContext, ulnStmt* aStmt) {
  // The IRD is rolled back and reinitialised, and the counters and bind-sent flags are cleared, so
  // nothing from a previous prepare survives.
  ulnDesc* sIrd = ulnStmtGetIrd(aStmt);
  if (sIrd == nullptr || ulnDescRollBackToInitial(sIrd) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "PrepareCore");
  }
  ulnDescInitialize(sIrd, &aStmt->mObj);
  aStmt->mParamCount = 0;
  aStmt->mResultSetCount = 0;
  aStmt->mCurrentResultSetID = 0;
  ulnStmtClearBindInfoSentFlagAll(aStmt);
  aStmt->mTotalAffectedRowCount = 0;
  aStmt->mMaxParamSetSizeSent = 0;
  // The caches are created only on the first prepare and reused afterwards. The row cache is reset
  // on each prepare.
  if (aStmt->mCache == nullptr) {
    if (ulnCacheCreate(&aStmt->mCache) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "PrepareCore");
    }
    aStmt->mCache->mStmt = aStmt;
  }
  if (aStmt->mLobCache == nullptr) {
    ulnLobCache* sLobCache = nullptr;
    if (ulnLobCacheCreate(&sLobCache) != 0) {
      return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "PrepareCore");
    }
    aStmt->mLobCache = sLobCache;
  }
  ulnCacheReset(aStmt->mCache);
  return 0;
}

}  // namespace

// A keyset-driven query first prepares a "SELECT _PROWID," form of the text and asks for its
// columns. If that works, the IRD is kept aside and the row-set and keyset texts are built, with
// the keyset one prepared in place. Otherwise, the diagnostics are dropped and the cursor becomes
// static. The loop then prepares the given text once more.
acp_sint32_t ulnPrepareCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_char_t* aText,
                            acp_sint32_t aLength, acp_uint8_t aMode) {
  ulnStmt* sStmt = sStmtOf(aFnContext);
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc == nullptr) {
    return -1;
  }
  // Clearing the table name and the DELETE length makes the update, delete and insert texts be
  // rebuilt for the new statement.
  sStmt->mResultType = 0;
  sStmt->mStatementType = 0;
  sStmt->mTableNameForUpdateLen = 0;
  sStmt->mTableNameForUpdate[0] = '\0';
  sStmt->mQstrForDeleteLen = 0;
  const acp_sint32_t sLength = aLength == SQL_NTS ? static_cast<acp_sint32_t>(std::strlen(aText)) : aLength;
  const acp_time_t sTimeout = sDbc->mConnectionTimeoutUs;

  const bool sQuery = ulnPrepIsSelect(aText, sLength) == ACP_TRUE;
  sStmt->mIsQuery = sQuery ? 1 : 0;
  const acp_char_t* sToPrepare = aText;
  acp_sint32_t sToPrepareLength = sLength;
  bool sKeyset = false;
  if (sQuery) {
    // With autocommit on, cursor hold is switched off and the change reported.
    if (sDbc->mAttrAutoCommit == 1 && ulnStmtGetAttrCursorHold(sStmt) == SQL_CURSOR_HOLD_ON) {
      ulnStmtSetAttrCursorHold(sStmt, SQL_CURSOR_HOLD_OFF);
      (void)sOptionChanged(aFnContext, "SQL_ATTR_CURSOR_HOLD changed to SQL_CURSOR_HOLD_OFF");
    }
    ulnPrepPreDowngrade(aFnContext);
    if (ulnStmtGetAttrCursorType(sStmt) == SQL_CURSOR_KEYSET_DRIVEN) {
      // Sized from the text length. The same buffer later receives the keyset text.
      if (ulnStmtEnsureAllocPrepareTextBuf(sStmt, 2 * static_cast<acp_uint32_t>(sLength) + 2) != 0) {
        return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "PrepareCore");
      }
      acp_uint32_t sBuilt = 0;
      if (ulnPrepBuildSelectForChkErr(sStmt->mPrepareTextBuf, sStmt->mPrepareTextBufMaxLen, &sBuilt, aText,
                                      sLength) != 0) {
        return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "PrepareCore");
      }
      sToPrepare = sStmt->mPrepareTextBuf;
      sToPrepareLength = static_cast<acp_sint32_t>(sBuilt);
      sKeyset = true;
    }
  }

  bool sFirstPass = true;
  for (;;) {
    if ((aMode & ULN_PREPARE_MODE_BY_NAME) != 0) {
      ulnAnalyzeStmt* sAnalyze = static_cast<ulnAnalyzeStmt*>(sStmt->mAnalyzeStmt);
      // The by-name analysis is created once and reinitialised afterwards. It is stored even on
      // failure so the statement keeps ownership of it.
      const acp_sint32_t sRc = sAnalyze == nullptr ? ulnAnalyzeStmtCreate(&sAnalyze, aText, sLength)
                                                   : ulnAnalyzeStmtReInit(&sAnalyze, aText, sLength);
      sStmt->mAnalyzeStmt = sAnalyze;
      if (sRc != 0) {
        return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "PrepareCore");
      }
    }
    if (sResetForPrepare(aFnContext, sStmt) != 0) {
      return -1;
    }
    if (sWritePrepare(aFnContext, aPtContext, sDbc, sStmt, sToPrepare, sToPrepareLength, aMode) != 0) {
      return -1;
    }
    // Leaves after any non-keyset pass and after the second pass, so the loop runs at most twice.
    if (!(sFirstPass && sKeyset)) {
      break;
    }
    // The column request is flushed and answered here, before the row-set text is built from the
    // answered columns.
    if (ulnWriteColumnInfoGetREQ(aFnContext, aPtContext, 0) == 0 &&
        ulnFlushAndReadProtocol(aFnContext, aPtContext, sTimeout) == 0) {
      // Keyset continuation: the answered columns describe the row-set query.
      if (ulnPrepBackupColumnInfo(aFnContext) != 0) {
        return -1;
      }
      if (ulnPrepBuildSelectBaseForRowset(aFnContext, aText, sLength) != 0) {
        return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "PrepareCore");
      }
      acp_uint32_t sBuilt = 0;
      if (ulnPrepBuildSelectForKeyset(sStmt->mPrepareTextBuf, sStmt->mPrepareTextBufMaxLen, &sBuilt, aText,
                                      sLength) != 0) {
        return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "PrepareCore");
      }
      if (sWritePrepare(aFnContext, aPtContext, sDbc, sStmt, sStmt->mPrepareTextBuf,
                        static_cast<acp_sint32_t>(sBuilt), aMode) != 0) {
        return -1;
      }
      break;
    }
    // The keyset cannot be had: a static cursor on the given text, with the
    // downgrade reported instead of the failure.
    ulnDiagRecRemoveAll(&sStmt->mObj);
    // The return code is reset after the diagnostics are removed, so the downgrade notice, not the
    // failure, is what the caller sees.
    aFnContext->mSqlReturn = SQL_SUCCESS;
    ulnPrepPostDowngrade(aFnContext);
    (void)ulnInitializeProtocolContext(aFnContext, aPtContext);
    sToPrepare = aText;
    sToPrepareLength = sLength;
    sFirstPass = false;
  }

  // A column-info request follows the last prepare in every mode; in the keyset case it describes
  // the keyset text.
  if (ulnWriteColumnInfoGetREQ(aFnContext, aPtContext, 0) != 0) {
    return -1;
  }
  if ((aMode & ULN_PREPARE_MODE_DIRECT) != 0) {
    return 0;  // the caller writes the execute into the same message
  }
  if (sStmt->mAttrDeferredPrepare == 1) {
    // The state function is stored only for a prepare call. The callback runs it once the deferred
    // answer arrives, and nothing is flushed now.
    if (aFnContext->mFuncID == ULN_FID_PREPARE) {
      sStmt->mDeferredPrepareStateFunc = reinterpret_cast<void*>(aFnContext->mStateFunc);
    }
    return 0;
  }
  return ulnFlushAndReadProtocol(aFnContext, aPtContext, sTimeout);
}

namespace {

// Runs one prepare under its own function context: enter, check the arguments, write and read the
// protocol, then trace and exit. It returns 0 when the final return code is success or success
// with info.
acp_sint32_t sPrepareOne(ulnStmt* aStmt, const acp_char_t* aText, acp_sint32_t aLength, const acp_char_t* aByName,
                         SQLRETURN* aRc) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_PREPARE, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    *aRc = sFnContext.mSqlReturn;
    return -1;
  }
  acp_sint32_t sResult = ulnPrepCheckArgs(&sFnContext, aText, aLength);
  ulnPtContext* sPt = &aStmt->mParentDbc->mPtContext;
  if (sResult == 0) {
    (void)ulnInitializeProtocolContext(&sFnContext, sPt);
    sResult = ulnPrepareCore(&sFnContext, sPt, aText, aLength,
                             aByName != nullptr ? ULN_PREPARE_MODE_BY_NAME : static_cast<acp_uint8_t>(0));
    // On failure the protocol context is finalized with its result ignored. With deferred prepare
    // on success, it is left open so the request is sent later.
    if (sResult != 0) {
      (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
    } else if (aStmt->mAttrDeferredPrepare == 0) {
      sResult = ulnFinalizeProtocolContext(&sFnContext, sPt);
    }
  }
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_LOW, nullptr, 0,
                sResult == 0 && SQL_SUCCEEDED(sFnContext.mSqlReturn) ? "%-18s|\n [%.*s]" : "%-18s| fail\n [%.*s]",
                "ulnPrepare", ulnTraceTextLength(aText, aLength), aText != nullptr ? aText : "");
  (void)ulnExit(&sFnContext);
  *aRc = sFnContext.mSqlReturn;
  return SQL_SUCCEEDED(*aRc) == ACP_TRUE ? 0 : -1;
}

}  // namespace

SQLRETURN ulnPrepare(ulnStmt* aStmt, const acp_char_t* aText, acp_sint32_t aLength, const acp_char_t* aByName) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN sRc = SQL_SUCCESS;
  // Without multi-statement mode, or with a null text, the whole text goes through a single
  // prepare, which also reports the null pointer.
  if (aStmt->mAttrMultiStatement != 1 || aText == nullptr) {
    (void)sPrepareOne(aStmt, aText, aLength, aByName, &sRc);
    return sRc;
  }
  const acp_char_t* sRest = aText;
  acp_sint32_t sRestLength = aLength;
  ulnStmt* sStmt = aStmt;
  ulnStmt* sLast = aStmt;
  bool sFirst = true;
  while (sRest != nullptr) {
    const acp_char_t* sText = nullptr;
    acp_sint32_t sLength = 0;
    // A null context is passed, which ulnPrepParseQueryStr does not use.
    if (ulnPrepParseQueryStr(nullptr, &sText, &sLength, &sRest, &sRestLength) != 0) {
      break;
    }
    if (!sFirst) {
      ulnStmt* sNext = ulnStmtGetNextSubStmt(sLast);
      // The next sub-statement being aStmt itself marks the end of the chain, so a new
      // sub-statement is made.
      if (sNext == aStmt && ulnStmtMakeSubStmt(sLast, &sNext) != 0) {
        return SQL_ERROR;
      }
      sStmt = sNext;
    }
    // A statement cut to nothing is refused like an empty text.
    if (sPrepareOne(sStmt, sText, sLength == 0 ? -1 : sLength, aByName, &sRc) != 0) {
      aStmt->mIsSubStmtMode = 1;
      aStmt->mCurrentSubStmt = sStmt;  // where the last error happened
      return sRc;
    }
    sLast = sStmt;
    sFirst = false;
  }
  aStmt->mIsSubStmtMode = 1;
  aStmt->mCurrentSubStmt = aStmt;
  // Sub-statements left from an earlier, longer text are cleaned up so the chain matches the
  // statements just prepared.
  ulnStmt* sLeftOver = ulnStmtGetNextSubStmt(sLast);
  if (sLeftOver != aStmt) {
    ulnStmtCleanUpSubStmt(aStmt, sLeftOver);
  }
  return sRc;
}
