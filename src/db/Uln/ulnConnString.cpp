// Connection strings: see ulnConnString.h.
#include "ulnConnString.h"

#include <cstring>
#include <string>

#include "acpPrintf.h"
#include "ulnConnAttribute.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"

#define ULN_SOURCE "src/ul/uln/ulnConnString"

namespace {

// A key or value longer than kShownMax characters keeps only its first kShownCut characters
// followed by " ..", so 36 characters plus the three-character suffix stays within the
// 40-character budget.
constexpr acp_sint32_t kShownMax = 40;
constexpr acp_sint32_t kShownCut = 36;

// These character tests cover ASCII only and ignore the C locale, so a byte above 127 can never
// start a key but is copied like any other character inside a value.
bool sIsSpace(acp_char_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool sIsAlpha(acp_char_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool sIsDigit(acp_char_t c) { return c >= '0' && c <= '9'; }

// A single forward pass over mText[0..mLength): mPos only ever grows, every report goes through
// mCallback with mContext and mUserData, and run() turns the answer bits of the callback into its
// own result.
class sParser {
 public:
  sParser(void* aContext, const acp_char_t* aText, acp_sint32_t aLength, ulnConnStrCallback aCallback,
          void* aUserData)
      : mContext(aContext), mText(aText), mLength(aLength), mCallback(aCallback), mUserData(aUserData) {}

  // A worked example: for `DSN=host; UID = u` the callback gets PAIR "DSN"/"host" at position 8
  // (the ';') and then PAIR "UID"/"u" at position 17 (the end). run returns how many of those
  // answers carried ULN_CONNSTR_COUNT.
  acp_sint32_t run() {
    acp_sint32_t sCount = 0;
    for (;;) {
      skipSpace();
      if (atEnd()) {
        return sCount;
      }
      // A ';' where a key is expected is an extra separator. It passes only when the text ends
      // after it or a second ';' follows, and the two are then skipped together. `A=1;;;B=2`
      // parses, while `A=1;;B=2` fails at 'B', because the loop end already took the first ';'
      // after the pair.
      if (mText[mPos] == ';') {
        mPos++;
        skipSpace();
        if (atEnd()) {
          return sCount;
        }
        if (mText[mPos] != ';') {
          return errorAt(mPos);
        }
        mPos++;
        continue;
      }
      const acp_char_t* sKey = mText + mPos;
      acp_sint32_t sKeyLength = 0;
      // A key is one identifier: a letter or '_' first, then letters, digits or '_'. When the
      // element starts with anything else the key stays empty and sKey points at that character,
      // so `=x` reports a pair with key length 0, while `1=x` fails at the '1'.
      if (sIsAlpha(mText[mPos]) || mText[mPos] == '_') {
        while (!atEnd() && (sIsAlpha(mText[mPos]) || sIsDigit(mText[mPos]) || mText[mPos] == '_')) {
          mPos++;
          sKeyLength++;
        }
        // Text that ends inside a key, as in `DSN`, has no '=' to find, so it is an error at the
        // end, reported with a null key.
        if (atEnd()) {
          return errorAtEnd();
        }
      }
      skipSpace();
      if (atEnd()) {
        return errorAtEnd();
      }
      // Spaces may stand between key and '='. Anything else, such as the second word of `DSN X=1`,
      // is reported at its own offset.
      if (mText[mPos] != '=') {
        return errorAt(mPos);
      }
      mPos++;
      skipSpace();
      // A key whose '=' ends the text still reaches the callback as NO_VALUE. Only an ABORT answer
      // turns the result into -1.
      if (atEnd()) {
        acp_sint32_t sAnswer = call(ULN_CONNSTR_NO_VALUE, mPos, sKey, sKeyLength, nullptr, 0);
        return (sAnswer & ULN_CONNSTR_ABORT) != 0 ? -1 : sCount;
      }
      // `UID=;` has no value either. Its position is just past the ';', where scanning goes on.
      if (mText[mPos] == ';') {
        mPos++;
        if ((call(ULN_CONNSTR_NO_VALUE, mPos, sKey, sKeyLength, nullptr, 0) & ULN_CONNSTR_ABORT) != 0) {
          return -1;
        }
        continue;
      }
      const acp_char_t* sValue = mText + mPos;
      acp_sint32_t sValueLength = 0;
      // readValue has already reported any syntax error and moved mPos past the value, so no
      // second report is needed here.
      if (!readValue(&sValueLength)) {
        return -1;
      }
      // The position passed is mPos after the value. For a plain value that is the ';' or the end;
      // for an enclosed value it is the character after the closing delimiter.
      acp_sint32_t sAnswer = call(ULN_CONNSTR_PAIR, mPos, sKey, sKeyLength, sValue, sValueLength);
      if ((sAnswer & ULN_CONNSTR_ABORT) != 0) {
        return -1;
      }
      if ((sAnswer & ULN_CONNSTR_COUNT) != 0) {
        sCount++;
      }
      // STOP ends the scan after the current pair, so in a filtered pass nothing after the first
      // matching pair is read or reported.
      if ((sAnswer & ULN_CONNSTR_STOP) != 0 || atEnd()) {
        return sCount;
      }
      skipSpace();
      if (atEnd()) {
        return sCount;
      }
      // After an enclosed value only spaces may come before the ';', so `DSN="a"b` fails at 'b'.
      if (mText[mPos] != ';') {
        return errorAt(mPos);
      }
      mPos++;
    }
  }

 private:
  bool atEnd() const { return mPos >= mLength; }
  void skipSpace() {
    while (!atEnd() && sIsSpace(mText[mPos])) {
      mPos++;
    }
  }
  acp_sint32_t call(acp_sint32_t aKind, acp_sint32_t aPosition, const acp_char_t* aKey, acp_sint32_t aKeyLength,
                    const acp_char_t* aValue, acp_sint32_t aValueLength) {
    return mCallback(mContext, aKind, aPosition, aKey, aKeyLength, aValue, aValueLength, mUserData);
  }
  // A syntax error hands the offending character to the callback as a key of length 1, and
  // errorAtEnd hands a null key at offset mLength. The answer is ignored because the scan returns
  // -1 in either case.
  acp_sint32_t errorAt(acp_sint32_t aPosition) {
    (void)call(ULN_CONNSTR_SYNTAX_ERROR, aPosition, mText + aPosition, 1, nullptr, 0);
    return -1;
  }
  acp_sint32_t errorAtEnd() {
    (void)call(ULN_CONNSTR_SYNTAX_ERROR, mLength, nullptr, 0, nullptr, 0);
    return -1;
  }
  // Up to the closing character (inclusive); every character between must
  // pass aAllowed.
  bool readEnclosed(acp_char_t aClose, bool (*aAllowed)(acp_char_t), acp_sint32_t* aLength) {
    // sStart is the opening delimiter, so the length counts both delimiters. `(a,b)` gives 5, and
    // the value passed on keeps its brackets.
    acp_sint32_t sStart = mPos;
    mPos++;
    while (!atEnd() && mText[mPos] != aClose) {
      if (aAllowed != nullptr && !aAllowed(mText[mPos])) {
        (void)errorAt(mPos);
        return false;
      }
      mPos++;
    }
    // Reaching the end with no closing delimiter, as in `DSN="abc`, is an error at the end. A
    // disallowed character is reported where it stands, such as the ';' in `(a;b)`.
    if (atEnd()) {
      (void)errorAtEnd();
      return false;
    }
    mPos++;
    *aLength = mPos - sStart;
    return true;
  }
  bool readValue(acp_sint32_t* aLength) {
    // The first character decides the form. A '"' accepts any character up to the next '"',
    // including ';' and spaces. '(' and '[' limit the characters between them to the sets below.
    // Anything else starts a plain value.
    switch (mText[mPos]) {
      case '"':
        return readEnclosed('"', nullptr, aLength);
      case '(':
        return readEnclosed(')', [](acp_char_t c) {
          return sIsAlpha(c) || sIsDigit(c) || sIsSpace(c) || c == '%' || c == ',' || c == '.' || c == '/' ||
                 c == ':' || c == '[' || c == ']';
        }, aLength);
      case '[':
        return readEnclosed(']', [](acp_char_t c) {
          return sIsAlpha(c) || sIsDigit(c) || c == '%' || c == '.' || c == '/' || c == ':';
        }, aLength);
      default: {
        // A plain value runs to the next ';' or the end, with trailing whitespace trimmed; leading
        // whitespace was skipped by the caller, and a leading ';' was handled there too. So the
        // value is never empty, and `DSN= a b ;` gives `a b` with length 3.
        acp_sint32_t sStart = mPos;
        while (!atEnd() && mText[mPos] != ';') {
          mPos++;
        }
        acp_sint32_t sEnd = mPos;
        while (sEnd > sStart && sIsSpace(mText[sEnd - 1])) {
          sEnd--;
        }
        *aLength = sEnd - sStart;
        return true;
      }
    }
  }

  void* mContext;
  const acp_char_t* mText;
  acp_sint32_t mLength;
  ulnConnStrCallback mCallback;
  void* mUserData;
  acp_sint32_t mPos = 0;
};

// A key or value as the warning shows it.
std::string sShown(const acp_char_t* aText, acp_sint32_t aLength) {
  // At most 40 characters are counted, and a NUL inside the given length stops the count early.
  // Whether " .." is added depends on aLength itself: a 50-character key shows its first 36
  // characters plus " ..", while a 40-character key is shown whole.
  acp_sint32_t sLength = 0;
  while (sLength < aLength && sLength < kShownMax && aText[sLength] != '\0') {
    sLength++;
  }
  if (aLength > kShownMax) {
    return std::string(aText, static_cast<size_t>(kShownCut < sLength ? kShownCut : sLength)) + " ..";
  }
  return std::string(aText, static_cast<size_t>(sLength));
}

// Zero picks row 0 of gULN_BOOL and any other value picks row 1. The text written is that row's
// key.
const acp_char_t* sOnOff(acp_uint32_t aValue) { return gULN_BOOL[aValue == 0 ? 0 : 1].mKey; }

// The scan runs up to the row with a null key and returns the key of the first row holding aValue.
// It returns null when no row matches, and the caller then writes nothing for that attribute.
const acp_char_t* sFirstName(const ulnDiscreteInt* aList, acp_sint64_t aValue) {
  for (const ulnDiscreteInt* sRow = aList; sRow->mKey != nullptr; sRow++) {
    if (sRow->mValue == aValue) {
      return sRow->mKey;
    }
  }
  return nullptr;
}

void sAppend(std::string* aOut, const acp_char_t* aFormat, ...) __attribute__((format(printf, 2, 3)));
void sAppend(std::string* aOut, const acp_char_t* aFormat, ...) {
  // The text is formatted into a 1200-byte stack buffer first. If the length reported in sWritten
  // does not fit, the arguments are formatted again into a string of exactly sWritten + 1 bytes,
  // so a long DSN or SSL path is never cut. That second pass needs its own va_start, because the
  // first va_list is used up.
  acp_char_t sItem[1200];
  va_list sArgs;
  va_start(sArgs, aFormat);
  acp_size_t sWritten = 0;
  (void)acpVsnprintfSize(sItem, sizeof(sItem), &sWritten, aFormat, sArgs);
  va_end(sArgs);
  if (sWritten < sizeof(sItem)) {
    aOut->append(sItem, sWritten);
    return;
  }
  std::string sLong(sWritten + 1, '\0');
  va_start(sArgs, aFormat);
  (void)acpVsnprintf(&sLong[0], sLong.size(), aFormat, sArgs);
  va_end(sArgs);
  aOut->append(sLong.c_str(), sWritten);
}

// Writes KEY=VALUE; for the connection's settings in a fixed order. Each setting is left out while
// it still holds the value treated here as unchanged: null text, 255 for the 8-bit switches,
// 0xFFFFFFFF for the stack size, 60 for the query and login timeouts, 8192 for the packet size, or
// 0. NLS_NCHAR_LITERAL_REPLACE is written in every case.
std::string sOutConnString(ulnDbc* aDbc) {
  std::string sOut;
  const acp_char_t* (*sKey)(acp_sint32_t) = ulnGetConnAttrKEYWORDfromConnAttrId;
  if (aDbc->mDSN != nullptr) sAppend(&sOut, "DSN=%s;", aDbc->mDSN);
  if (aDbc->mUserName != nullptr) sAppend(&sOut, "%s=%s;", sKey(ULN_CONN_ATTR_UID), aDbc->mUserName);
  if (aDbc->mAttrAutoCommit != 255) {
    sAppend(&sOut, "%s=%s;", sKey(ULN_CONN_ATTR_AUTOCOMMIT), sOnOff(aDbc->mAttrAutoCommit));
  }
  if (const acp_char_t* sVersion = sFirstName(gSQL_OV_ODBC, aDbc->mOdbcVersion)) {
    sAppend(&sOut, "%s=%s;", sKey(ULN_CONN_ATTR_ODBC_VERSION), sVersion);
  }
  if (aDbc->mDateFormat != nullptr) sAppend(&sOut, "%s=%s;", sKey(ULN_CONN_ATTR_DATE_FORMAT), aDbc->mDateFormat);
  if (aDbc->mTimezone != nullptr) sAppend(&sOut, "%s=%s;", sKey(ULN_CONN_ATTR_TIME_ZONE), aDbc->mTimezone);
  if (aDbc->mNlsUse != nullptr) sAppend(&sOut, "%s=%s;", sKey(ULN_CONN_ATTR_NLS_USE), aDbc->mNlsUse);
  sAppend(&sOut, "NLS_NCHAR_LITERAL_REPLACE=%u;", aDbc->mNlsNcharLiteralReplace);
  if (aDbc->mConnectionTimeout != 0) sAppend(&sOut, "CONNECTION_TIMEOUT=%u;", aDbc->mConnectionTimeout);
  if (aDbc->mQueryTimeout != 60) sAppend(&sOut, "%s=%u;", sKey(ULN_CONN_ATTR_QUERY_TIMEOUT), aDbc->mQueryTimeout);
  if (aDbc->mDdlTimeout != 0) sAppend(&sOut, "%s=%u;", sKey(ULN_CONN_ATTR_DDL_TIMEOUT), aDbc->mDdlTimeout);
  if (aDbc->mLoginTimeout != 60) sAppend(&sOut, "%s=%u;", sKey(ULN_CONN_ATTR_LOGIN_TIMEOUT), aDbc->mLoginTimeout);
  if (aDbc->mConnectionPooling != 255) sAppend(&sOut, "CONNECTION_POOLING=%s;", sOnOff(aDbc->mConnectionPooling));
  // The disconnect behaviour is written as a gULN_POOL key (row 0 for 0, row 1 otherwise) followed
  // by the number itself. A value of 2, for example, gives the row-1 key then ",2".
  if (aDbc->mDisconnectBehavior != 1) {
    sAppend(&sOut, "%s=%s,%1d;", sKey(ULN_CONN_ATTR_DISCONNECT_BEHAVIOR), gULN_POOL[aDbc->mDisconnectBehavior == 0 ? 0 : 1].mKey,
            static_cast<acp_sint32_t>(aDbc->mDisconnectBehavior));
  }
  if (aDbc->mTxnIsolation != 0) {
    if (const acp_char_t* sName = sFirstName(gULN_SQL_TXN, aDbc->mTxnIsolation)) {
      sAppend(&sOut, "%s=%s;", sKey(ULN_CONN_ATTR_TXN_ISOLATION), sName);
    }
  }
  // PORT_NO is written only for connection types 1 and 6, the two types the connect code sends to
  // a host and port. CONNTYPE is written whenever it is nonzero.
  if (aDbc->mConnType == 1 || aDbc->mConnType == 6) sAppend(&sOut, "PORT_NO=%u;", aDbc->mPortNumber);
  if (aDbc->mConnType != 0) sAppend(&sOut, "CONNTYPE=%u;", aDbc->mConnType);
  if (aDbc->mStackSize != 0xFFFFFFFF) sAppend(&sOut, "%s=%u;", sKey(ULN_CONN_ATTR_STACK_SIZE), aDbc->mStackSize);
  if (aDbc->mPacketSize != 8192) sAppend(&sOut, "%s=%u;", sKey(ULN_CONN_ATTR_PACKET_SIZE), aDbc->mPacketSize);
  if (aDbc->mDeferPrepares != 255) {
    sAppend(&sOut, "%s=%s;", sKey(ULN_CONN_ATTR_DEFER_PREPARES), sOnOff(aDbc->mDeferPrepares));
  }
  // Each SSL setting that holds text is written under its own keyword, and the table fixes the
  // order of the five.
  const struct {
    acp_sint32_t mId;
    const acp_char_t* mText;
  } sSsl[] = {{ULN_CONN_ATTR_SSL_CA, aDbc->mSslCa},
              {ULN_CONN_ATTR_SSL_CAPATH, aDbc->mSslCaPath},
              {ULN_CONN_ATTR_SSL_CERT, aDbc->mSslCert},
              {ULN_CONN_ATTR_SSL_KEY, aDbc->mSslKey},
              {ULN_CONN_ATTR_SSL_CIPHER, aDbc->mSslCipher}};
  for (const auto& sItem : sSsl) {
    if (sItem.mText != nullptr) sAppend(&sOut, "%s=%s;", sKey(sItem.mId), sItem.mText);
  }
  if (aDbc->mSslVerify != 255) sAppend(&sOut, "%s=%s;", sKey(ULN_CONN_ATTR_SSL_VERIFY), sOnOff(aDbc->mSslVerify));
  return sOut;
}

}  // namespace

acp_sint32_t ulnConnStrParse(void* aContext, const acp_char_t* aText, acp_sint16_t aLength,
                             ulnConnStrCallback aCallback, void* aUserData) {
  // A negative length is read as empty text, so run() returns 0 without calling the callback at
  // all.
  sParser sParse(aContext, aText, aLength < 0 ? 0 : aLength, aCallback, aUserData);
  return sParse.run();
}

acp_sint32_t ulnErrorConnStrPairIgnored(ulnFnContext* aFnContext, const acp_char_t* aKey, acp_sint32_t aKeyLength,
                                        const acp_char_t* aValue, acp_sint32_t aValueLength) {
  std::string sKey = aKey != nullptr ? sShown(aKey, aKeyLength) : std::string();
  std::string sValue = aValue != nullptr ? sShown(aValue, aValueLength) : std::string("null");
  return ulnError(aFnContext, ulnErrorCode_ConnStrPairIgnored, sKey.c_str(), sValue.c_str());
}

acp_sint32_t ulnCallbackSetConnAttr(void* aContext, acp_sint32_t aKind, acp_sint32_t aPosition,
                                    const acp_char_t* aKey, acp_sint32_t aKeyLength, const acp_char_t* aValue,
                                    acp_sint32_t aValueLength, void* aUserData) {
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aContext);
  // The filter travels in aUserData as an integer, not a pointer. ULN_CONN_ATTR_MAX means every
  // attribute; any other id limits the pass to that one attribute.
  acp_sint32_t sFilter = static_cast<acp_sint32_t>(reinterpret_cast<intptr_t>(aUserData));
  switch (aKind) {
    // A key without a value is never set. It draws the pair-ignored warning, and the parse aborts
    // only when ulnError returns nonzero.
    case ULN_CONNSTR_NO_VALUE:
      return ulnErrorConnStrPairIgnored(sFnContext, aKey, aKeyLength, nullptr, 0) != 0 ? ULN_CONNSTR_ABORT : 0;
    // The message carries the offset and the offending character, or '?' when the error is at the
    // end. Returning 0 changes nothing, since the parser stops with -1 after a syntax error.
    case ULN_CONNSTR_SYNTAX_ERROR:
      (void)ulnError(sFnContext, ulnErrorCode_InvalidConnStrFormat, aPosition,
                     static_cast<acp_sint32_t>(aKey != nullptr ? *aKey : '?'));
      return 0;
    default: {
      acp_sint32_t sId = ulnGetConnAttrIDfromKEYWORD(aKey, aKeyLength);
      // In a filtered pass every other key, known or unknown, is passed over silently and not
      // counted. Unknown keys therefore draw the ignored warning only in the unfiltered pass.
      if (sFilter != ULN_CONN_ATTR_MAX && sId != sFilter) {
        return 0;
      }
      if (sId == ULN_CONN_ATTR_MAX) {
        return ulnErrorConnStrPairIgnored(sFnContext, aKey, aKeyLength, aValue, aValueLength) != 0 ? ULN_CONNSTR_ABORT
                                                                                                   : 0;
      }
      // Pairs are applied in the order they are read. A setter that returns nonzero aborts the
      // whole parse.
      if (ulnSetConnAttrById(sFnContext, sId, aValue, aValueLength) != 0) {
        return ULN_CONNSTR_ABORT;
      }
      // A filtered pass also answers STOP, so it ends at the first matching pair.
      return sFilter == ULN_CONN_ATTR_MAX ? ULN_CONNSTR_COUNT : ULN_CONNSTR_COUNT | ULN_CONNSTR_STOP;
    }
  }
}

acp_sint32_t ulnConnStrBuildOutConnString(ulnFnContext* aFnContext, acp_char_t* aBuffer, acp_sint16_t aBufferLength,
                                          acp_sint16_t* aLengthOut) {
  // With no length output and no usable buffer there is nothing to report, so the string is not
  // even built.
  if (aLengthOut == nullptr && (aBuffer == nullptr || aBufferLength < 0)) {
    return 0;
  }
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  if (sDbc == nullptr) {
    return 0;
  }
  std::string sOut = sOutConnString(sDbc);
  // At most aBufferLength - 1 bytes are copied, then a terminator is added. For example, a
  // 100-character string in a 50-byte buffer leaves 49 characters and a NUL, *aLengthOut becomes
  // 100, and 01004 is raised because 101 > 50.
  if (aBuffer != nullptr && aBufferLength > 0) {
    acp_size_t sCopy = sOut.size() < static_cast<acp_size_t>(aBufferLength) ? sOut.size()
                                                                           : static_cast<acp_size_t>(aBufferLength) - 1;
    std::memcpy(aBuffer, sOut.data(), sCopy);
    aBuffer[sCopy] = '\0';
  }
  if (aLengthOut != nullptr) {
    *aLengthOut = static_cast<acp_sint16_t>(sOut.size());
  }
  // The check counts the terminator, so a non-null buffer of length 0 gets no bytes and always
  // draws the warning.
  if (aBuffer != nullptr && sOut.size() + 1 > static_cast<acp_size_t>(aBufferLength < 0 ? 0 : aBufferLength)) {
    (void)ulnError(aFnContext, ulnErrorCode_StringRightTruncated);
  }
  return 0;
}

acp_sint32_t ulnCStrLenOfInt(acp_sint32_t aValue) {
  // Widening to 64 bits lets the most negative 32-bit value be negated without overflow. For -120:
  // 1 to start, plus 1 for the sign, plus one per division (120 → 12 → 1), which gives 4.
  acp_sint64_t sValue = aValue;
  acp_sint32_t sLength = 1;
  if (sValue < 0) {
    sLength++;
    sValue = -sValue;
  }
  while (sValue >= 10) {
    sValue /= 10;
    sLength++;
  }
  return sLength;
}

acp_sint32_t ulnConnStrGetAttrType(const acp_char_t* aValue) {
  if (aValue == nullptr || aValue[0] == '\0') {
    return 0;
  }
  acp_size_t sLength = std::strlen(aValue);
  // A value already wrapped in double quotes is written as it stands.
  if (aValue[0] == '"' && aValue[sLength - 1] == '"') {
    return 2;
  }
  bool sHasSemicolon = std::strchr(aValue, ';') != nullptr;
  // A value with no ';' and no whitespace at either end can go unquoted, even with spaces inside.
  // So `a b` is 1, while ` a` and `a;b` are 3.
  if (!sHasSemicolon && !sIsSpace(aValue[0]) && !sIsSpace(aValue[sLength - 1])) {
    return 1;
  }
  // A value that needs quotes cannot also hold a '"', because nothing escapes it and the parser
  // ends a quoted value at the next '"'. So `a;"b` is -1.
  return std::strchr(aValue, '"') == nullptr ? 3 : -1;
}

acp_sint32_t ulnConnStrAppendStrAttr(acp_char_t* aText, acp_size_t aMaxLength, const acp_char_t* aKey,
                                     const acp_char_t* aValue) {
  acp_sint32_t sType = ulnConnStrGetAttrType(aValue);
  if (sType == 0) {
    return 0;
  }
  if (sType == -1) {
    return ACP_RC_EINVAL;
  }
  // aText must already be terminated. If it already fills the capacity it is left untouched and
  // ACP_RC_ETRUNC is returned.
  acp_size_t sUsed = std::strlen(aText);
  if (sUsed >= aMaxLength) {
    return ACP_RC_ETRUNC;
  }
  // Type 3 values are written between double quotes; type 1 and type 2 values are written as they
  // are.
  return acpSnprintf(aText + sUsed, aMaxLength - sUsed, sType == 3 ? "%s=\"%s\";" : "%s=%s;", aKey, aValue);
}

acp_sint32_t ulnSetConnAttrUrl(ulnFnContext* aFnContext, const acp_char_t* aUrl, acp_sint32_t aLength) {
  (void)aFnContext;
  (void)aUrl;
  (void)aLength;
  return -1;
}

acp_char_t* urlCleanKeyWord(acp_char_t* aText) {
  if (aText == nullptr) {
    return nullptr;
  }
  // Compacts the text in place with a write pointer that never passes the read pointer, so ` D S
  // N\t` becomes `DSN`. Only blanks and tabs are removed; other whitespace stays.
  acp_char_t* sOut = aText;
  for (acp_char_t* sIn = aText; *sIn != '\0'; sIn++) {
    if (*sIn != ' ' && *sIn != '\t') {
      *sOut++ = *sIn;
    }
  }
  *sOut = '\0';
  return aText;
}

acp_char_t* urlCleanValue(acp_char_t* aText) {
  if (aText == nullptr) {
    return nullptr;
  }
  // sQuote holds the opening quote in force, or '\0' outside any quote. The quote characters that
  // open and close are dropped, and tabs are dropped only outside a quote. So `{a\tb}` keeps its
  // tab, while `a\tb` becomes `ab`.
  acp_char_t sQuote = '\0';
  acp_char_t* sOut = aText;
  for (acp_char_t* sIn = aText; *sIn != '\0'; sIn++) {
    acp_char_t c = *sIn;
    if (c == '"' || c == '{') {
      if (sQuote == '\0') {
        sQuote = c;
        continue;
      }
      if (sQuote == '"') {
        sQuote = '\0';
        continue;
      }
    } else if (c == '}' && sQuote == '{') {
      sQuote = '\0';
      continue;
    } else if (c == '\t' && sQuote == '\0') {
      continue;
    }
    *sOut++ = c;
  }
  *sOut = '\0';
  return aText;
}
