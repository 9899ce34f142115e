// Escape clauses and native SQL: see ulnEscape.h.
#include "ulnEscape.h"

#include <cstring>

#include "acpMem.h"
#include "ulnCharSet.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnStateMachine.h"

namespace {

// Growth step for the output buffer. The first allocation is rounded up to a multiple of it, and
// each later growth adds whole steps until the request fits.
constexpr acp_sint32_t kStep = 1024;

// These ASCII-only tests do not depend on the locale, so a byte of a multibyte character never
// counts as a letter, digit or space.
bool sIsSpace(acp_char_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool sIsLetter(acp_char_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool sIsDigit(acp_char_t c) { return c >= '0' && c <= '9'; }

// Makes room for aLength more bytes (creating the buffer on first use), copies them and advances
// mOutPos. On -1 nothing has been written.
acp_sint32_t sWrite(ulnEscape* aEscape, const acp_char_t* aBytes, acp_sint32_t aLength) {
  if (ulnEscapeExtendBuffer(aEscape, aLength) != 0) {
    return -1;
  }
  std::memcpy(aEscape->mOutPos, aBytes, static_cast<acp_size_t>(aLength));
  aEscape->mOutPos += aLength;
  return 0;
}

// TO_DATE(<argument>,'<format>')
acp_sint32_t sToDate(ulnEscape* aEscape, const acp_char_t* aClose, const acp_char_t* aArgument,
                     const acp_char_t* aFormat) {
  // The text before the brace is already in the output, so copying resumes at the argument and the
  // keyword and its spaces are dropped. {d 'x'} thus becomes TO_DATE('x','YYYY-MM-DD').
  aEscape->mSrcPos = aArgument;
  if (ulnEscapeWriteString(aEscape, "TO_DATE(") != 0 || ulnEscapeWriteToPtr(aEscape, aClose) != 0 ||
      ulnEscapeWriteString(aEscape, aFormat) != 0) {
    return -1;
  }
  // Steps past the closing brace so the next copy starts after the clause.
  aEscape->mSrcPos = aClose + 1;
  return 0;
}

}  // namespace

// ulnEscapeFindModule searches this table by exact length and a case-sensitive comparison, so "D"
// or "TS" match nothing.
const ulnEscapeModule gEscapeModule[4] = {{"d", ulnEscapeUnescapeDate},
                                          {"t", ulnEscapeUnescapeTime},
                                          {"ts", ulnEscapeUnescapeTimestamp},
                                          {"call", ulnEscapeUnescapeProcedureCall}};

// Zeroing leaves mOutBuffer null, which is how the other functions tell that no clause has been
// rewritten yet.
void ulnEscapeInitialize(ulnEscape* aEscape) { *aEscape = ulnEscape{}; }

// Resetting after the free returns the context to its initialised state, so it can serve another
// translation.
void ulnEscapeFinalize(ulnEscape* aEscape) {
  acpMemFree(aEscape->mOutBuffer);
  *aEscape = ulnEscape{};
}

// The first allocation takes the larger of the request and the whole source length, rounded up to
// a step. For example, mSrcLen 1500 and aSize 8 give (1500+1023)/1024*1024 = 2048, so most texts
// never grow again.
acp_sint32_t ulnEscapeExtendBuffer(ulnEscape* aEscape, acp_sint32_t aSize) {
  if (aEscape->mOutBuffer == nullptr) {
    acp_sint32_t sWanted = aSize > aEscape->mSrcLen ? aSize : aEscape->mSrcLen;
    acp_sint32_t sCapacity = (sWanted + kStep - 1) / kStep * kStep;
    // Reached when both the request and the source length are 0, which would otherwise round to a
    // zero-byte buffer.
    if (sCapacity < kStep) {
      sCapacity = kStep;
    }
    void* sBuffer = nullptr;
    if (acpMemAlloc(&sBuffer, static_cast<acp_size_t>(sCapacity)) != ACP_RC_SUCCESS) {
      return -1;
    }
    aEscape->mOutBuffer = static_cast<acp_char_t*>(sBuffer);
    aEscape->mOutCapacity = sCapacity;
    aEscape->mOutPos = aEscape->mOutBuffer;
    return 0;
  }
  // The used length is kept as an offset because the reallocation may move the buffer; mOutPos is
  // rebuilt from it afterwards.
  const acp_sint32_t sUsed = static_cast<acp_sint32_t>(aEscape->mOutPos - aEscape->mOutBuffer);
  if (aEscape->mOutCapacity - sUsed >= aSize) {
    return 0;
  }
  acp_sint32_t sCapacity = aEscape->mOutCapacity;
  // With capacity 1024, 1000 bytes used and 100 requested, one step is added, giving 2048.
  while (sCapacity - sUsed < aSize) {
    sCapacity += kStep;
  }
  void* sBuffer = aEscape->mOutBuffer;
  if (acpMemRealloc(&sBuffer, static_cast<acp_size_t>(sCapacity)) != ACP_RC_SUCCESS) {
    return -1;
  }
  aEscape->mOutBuffer = static_cast<acp_char_t*>(sBuffer);
  aEscape->mOutCapacity = sCapacity;
  aEscape->mOutPos = aEscape->mOutBuffer + sUsed;
  return 0;
}

acp_sint32_t ulnEscapeWriteString(ulnEscape* aEscape, const acp_char_t* aString) {
  return sWrite(aEscape, aString, static_cast<acp_sint32_t>(std::strlen(aString)));
}

// An empty span still ensures the buffer exists, so a clause at the very start of the text
// switches the result to the output buffer.
acp_sint32_t ulnEscapeWriteToPtr(ulnEscape* aEscape, const acp_char_t* aEnd) {
  const acp_sint32_t sLength = static_cast<acp_sint32_t>(aEnd - aEscape->mSrcPos);
  if (sLength > 0 && sWrite(aEscape, aEscape->mSrcPos, sLength) != 0) {
    return -1;
  }
  if (sLength == 0 && ulnEscapeExtendBuffer(aEscape, 0) != 0) {
    return -1;  // the output exists from the first rewritten clause on
  }
  aEscape->mSrcPos = aEnd;
  return 0;
}

// Skips non-letters after the brace, takes the run of letters as the keyword, skips the one
// character after it and then any spaces. In "{? = call p}" the keyword is "call" and the argument
// starts at "p". In "{ts 'x'}" the keyword is "ts" and the argument starts at the quote.
const ulnEscapeModule* ulnEscapeFindModule(const acp_char_t* aOpen, const acp_char_t* aClose,
                                           const acp_char_t** aArgument) {
  const acp_char_t* sAt = aOpen + 1;
  while (sAt < aClose && !sIsLetter(*sAt)) {
    sAt++;  // "?" and "=" of a return-value call
  }
  const acp_char_t* sKeyword = sAt;
  while (sAt < aClose && sIsLetter(*sAt)) {
    sAt++;
  }
  const acp_size_t sLength = static_cast<acp_size_t>(sAt - sKeyword);
  // A keyword longer than nine letters matches no module, and the clause is left as written.
  if (sLength > 9) {
    return nullptr;
  }
  const ulnEscapeModule* sFound = nullptr;
  for (const ulnEscapeModule& sModule : gEscapeModule) {
    if (std::strlen(sModule.mKeyword) == sLength && std::strncmp(sModule.mKeyword, sKeyword, sLength) == 0) {
      sFound = &sModule;
      break;
    }
  }
  if (sAt < aClose) {
    sAt++;  // the character after the keyword
  }
  while (sAt < aClose && sIsSpace(*sAt)) {
    sAt++;
  }
  *aArgument = sAt;
  return sFound;
}

// Only the argument and the closing brace matter; the copy runs from the argument up to the brace.
acp_sint32_t ulnEscapeUnescapeDate(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose,
                                   const acp_char_t* aArgument) {
  (void)aOpen;
  return sToDate(aEscape, aClose, aArgument, ",'YYYY-MM-DD')");
}

acp_sint32_t ulnEscapeUnescapeTime(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose,
                                   const acp_char_t* aArgument) {
  (void)aOpen;
  return sToDate(aEscape, aClose, aArgument, ",'HH:MI:SS')");
}

acp_sint32_t ulnEscapeUnescapeTimestamp(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose,
                                        const acp_char_t* aArgument) {
  (void)aOpen;
  // Fraction digits: the first "." counts 1, each digit after it 1 more;
  // the scan stops at the closing quote, the brace or after six digits.
  acp_sint32_t sCount = 0;
  // The scan starts one byte past the argument, at the byte after the opening quote. sCount ends
  // at 1 plus the number of fraction digits. For '...:00.5', the '.' gives 1 and the '5' gives 2,
  // and the scan stops at the closing quote.
  const acp_char_t* sEnd = aArgument < aClose ? aArgument + 1 : aClose;
  while (sEnd < aClose && *sEnd != '\'' && sCount < 7) {
    if (sCount == 0 && *sEnd == '.') {
      sCount = 1;
    } else if (sCount > 0 && sIsDigit(*sEnd)) {
      sCount++;
    }
    sEnd++;
  }
  aEscape->mSrcPos = aArgument;
  // Copies the value without its closing quote. When the scan stopped after six digits, the
  // remaining digits and the quote are also left out, because the source position later jumps past
  // the brace.
  if (ulnEscapeWriteString(aEscape, "TO_DATE(") != 0 || ulnEscapeWriteToPtr(aEscape, sEnd) != 0) {
    return -1;
  }
  if (sCount == 0) {
    if (ulnEscapeWriteString(aEscape, ".") != 0) {
      return -1;
    }
    sCount = 1;
  }
  // Pads to six fraction digits. In the example above, sCount 2 writes five zeros, giving .500000.
  // A value without a '.' first gets "." and then six zeros.
  for (; sCount < 7; sCount++) {
    if (ulnEscapeWriteString(aEscape, "0") != 0) {
      return -1;
    }
  }
  // The leading quote of this literal closes the value that was copied without its own quote.
  if (ulnEscapeWriteString(aEscape, "','YYYY-MM-DD HH:MI:SS.SSSSSS')") != 0) {
    return -1;
  }
  aEscape->mSrcPos = aClose + 1;
  return 0;
}

// The return-value form needs "?", "=" and then a four-letter word, the same word
// ulnEscapeFindModule matched as the keyword. Any other shape returns -1, which makes the caller
// keep the clause as written.
acp_sint32_t ulnEscapeUnescapeProcedureCall(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose,
                                            const acp_char_t* aArgument) {
  const acp_char_t* sAt = aOpen + 1;
  while (sAt < aClose && sIsSpace(*sAt)) {
    sAt++;
  }
  const acp_char_t* sPrefix = "EXECUTE ";
  if (sAt < aClose && *sAt == '?') {
    // "?", "=", a four-letter keyword, then the argument.
    sAt++;
    while (sAt < aClose && sIsSpace(*sAt)) {
      sAt++;
    }
    if (sAt >= aClose || *sAt != '=') {
      return -1;
    }
    sAt++;
    while (sAt < aClose && sIsSpace(*sAt)) {
      sAt++;
    }
    const acp_char_t* sWord = sAt;
    while (sAt < aClose && sIsLetter(*sAt)) {
      sAt++;
    }
    if (sAt - sWord != 4) {
      return -1;
    }
    sPrefix = "EXECUTE ? := ";
  }
  // The argument is the procedure text after the keyword, copied up to the brace. {call p(1)}
  // becomes EXECUTE p(1), and {? = call f} becomes EXECUTE ? := f.
  aEscape->mSrcPos = aArgument;
  if (ulnEscapeWriteString(aEscape, sPrefix) != 0 || ulnEscapeWriteToPtr(aEscape, aClose) != 0) {
    return -1;
  }
  aEscape->mSrcPos = aClose + 1;
  return 0;
}

acp_sint32_t ulnEscapeUnescapeByPtr(ulnEscape* aEscape, const acp_char_t* aOpen, const acp_char_t* aClose) {
  const acp_char_t* sArgument = nullptr;
  const ulnEscapeModule* sModule = ulnEscapeFindModule(aOpen, aClose, &sArgument);
  if (sModule == nullptr) {
    return 0;
  }
  // Flushes the pending text before the brace first, so that sMark is exactly where this clause's
  // rewrite begins.
  if (ulnEscapeWriteToPtr(aEscape, aOpen) != 0) {
    return -1;
  }
  // Stored as an offset because the module's writes may reallocate the buffer.
  const acp_sint32_t sMark = static_cast<acp_sint32_t>(aEscape->mOutPos - aEscape->mOutBuffer);
  if (sModule->mFunc(aEscape, aOpen, aClose, sArgument) != 0) {
    // The clause stays as written: the output keeps what came before it and
    // the clause is copied with the text that follows.
    aEscape->mOutPos = aEscape->mOutBuffer + sMark;
    aEscape->mSrcPos = aOpen;
  }
  return 0;
}

// A quote toggles the in-string state, so a doubled quote '' leaves it unchanged. Each '{' outside
// a string replaces the remembered opening brace, so the innermost pair wins. In "{a {d 'x'}}" the
// inner clause is rewritten, and the outer '}' is ignored because sOpen was cleared.
acp_sint32_t ulnEscapeUnescapeByLen(ulnEscape* aEscape, const acp_char_t* aText, acp_sint32_t aLength) {
  // A null text given with SQL_NTS is treated as empty.
  if (aLength == SQL_NTS) {
    aLength = aText != nullptr ? static_cast<acp_sint32_t>(std::strlen(aText)) : 0;
  }
  aEscape->mSrcText = aText;
  aEscape->mSrcLen = aLength;
  aEscape->mSrcPos = aText;
  const acp_char_t* sOpen = nullptr;
  bool sInString = false;
  for (acp_sint32_t i = 0; i < aLength; i++) {
    const acp_char_t* sAt = aText + i;
    if (*sAt == '\'') {
      sInString = !sInString;
    } else if (sInString) {
      continue;
    } else if (*sAt == '{') {
      sOpen = sAt;
    } else if (*sAt == '}' && sOpen != nullptr) {
      if (ulnEscapeUnescapeByPtr(aEscape, sOpen, sAt) != 0) {
        return -1;
      }
      sOpen = nullptr;
    }
  }
  // Copies the tail after the last clause. This is skipped when nothing was rewritten, so the
  // result stays the source itself.
  if (aEscape->mOutBuffer != nullptr && ulnEscapeWriteToPtr(aEscape, aText + aLength) != 0) {
    return -1;
  }
  return 0;
}

const acp_char_t* ulnEscapeUnescapedSql(const ulnEscape* aEscape) {
  return aEscape->mOutBuffer != nullptr ? aEscape->mOutBuffer : aEscape->mSrcText;
}

acp_sint32_t ulnEscapeUnescapedLen(const ulnEscape* aEscape) {
  return aEscape->mOutBuffer != nullptr ? static_cast<acp_sint32_t>(aEscape->mOutPos - aEscape->mOutBuffer)
                                        : aEscape->mSrcLen;
}

namespace {

// Converts the text from the client character set to the database set, rewrites the escape
// clauses, converts the result back, and copies it out. All three contexts are finalised on every
// path after they are initialised.
acp_sint32_t sNativeSqlCore(ulnFnContext* aFnContext, ulnDbc* aDbc, const acp_char_t* aText,
                            acp_sint32_t aTextLength, acp_char_t* aOut, acp_sint32_t aOutLength,
                            acp_sint32_t* aOutLengthPtr) {
  if (aText == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  if ((aTextLength < 0 && aTextLength != SQL_NTS) || (aOut != nullptr && aOutLength < 0)) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, aTextLength);
  }
  const acp_sint32_t sLength = aTextLength == SQL_NTS ? static_cast<acp_sint32_t>(std::strlen(aText)) : aTextLength;
  ulnCharSet sToDb;
  ulnCharSet sToClient;
  ulnEscape sEscape;
  ulnCharSetInitialize(&sToDb);
  ulnCharSetInitialize(&sToClient);
  ulnEscapeInitialize(&sEscape);
  acp_sint32_t sResult = ulnCharSetConvert(&sToDb, aFnContext, nullptr, aDbc->mClientCharsetLangModule,
                                           aDbc->mCharsetLangModule, aText, sLength,
                                           ULN_CHARSET_CONVERT_ENDIAN_SOURCE);
  // A failed rewrite can only mean a lack of memory, so it is reported as a memory error.
  if (sResult == 0 &&
      ulnEscapeUnescapeByLen(&sEscape, reinterpret_cast<const acp_char_t*>(ulnCharSetGetConvertedText(&sToDb)),
                             ulnCharSetGetConvertedTextLen(&sToDb)) != 0) {
    sResult = ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnPrepDoText");
    sResult = -1;
  }
  if (sResult == 0) {
    sResult = ulnCharSetConvert(&sToClient, aFnContext, nullptr, aDbc->mCharsetLangModule,
                                aDbc->mClientCharsetLangModule, ulnEscapeUnescapedSql(&sEscape),
                                ulnEscapeUnescapedLen(&sEscape), ULN_CHARSET_CONVERT_ENDIAN_RESULT);
  }
  if (sResult == 0) {
    const acp_char_t* sNative = reinterpret_cast<const acp_char_t*>(ulnCharSetGetConvertedText(&sToClient));
    const acp_sint32_t sNativeLength = ulnCharSetGetConvertedTextLen(&sToClient);
    if (aOutLengthPtr != nullptr) {
      *aOutLengthPtr = sNativeLength;
    }
    // Copies at most aOutLength - 1 bytes plus a NUL. With aOutLength 5 and a result of 8 bytes, 4
    // bytes are copied, 01004 is posted and *aOutLengthPtr still reports 8.
    if (aOut != nullptr && aOutLength > 0) {
      const acp_sint32_t sCopy = sNativeLength < aOutLength ? sNativeLength : aOutLength - 1;
      if (sCopy > 0) {
        std::memcpy(aOut, sNative, static_cast<acp_size_t>(sCopy));
      }
      aOut[sCopy] = '\0';
      if (sNativeLength >= aOutLength) {
        (void)ulnError(aFnContext, ulnErrorCode_StringRightTruncated);
      }
    } else if (sNativeLength >= aOutLength) {
      (void)ulnError(aFnContext, ulnErrorCode_StringRightTruncated);
    }
  }
  ulnCharSetFinalize(&sToDb);
  ulnCharSetFinalize(&sToClient);
  ulnEscapeFinalize(&sEscape);
  return sResult;
}

}  // namespace

// ulnDbcSwitch selects the connection that does the work, and the outcome is read from the
// function context after ulnExit.
SQLRETURN ulnNativeSql(ulnDbc* aDbc, const acp_char_t* aText, acp_sint32_t aTextLength, acp_char_t* aOut,
                       acp_sint32_t aOutLength, acp_sint32_t* aOutLengthPtr) {
  ulnDbc* sDbc = ulnDbcSwitch(aDbc);
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_NATIVESQL, ulnObjectOf(sDbc),
                         ULN_OBJ_TYPE_DBC);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  (void)sNativeSqlCore(&sFnContext, sDbc, aText, aTextLength, aOut, aOutLength, aOutLengthPtr);
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}
