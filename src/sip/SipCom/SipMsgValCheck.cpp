// Request validation and the automatic error responses of the stack.
#include "SipMsgValCheck.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "SipApi.h"
#include "SipMsgApi.h"
#include "SipMsgCnvt.h"
#include "SipMsgText.h"
#include "SipStkLog.h"
#include "SipTpApi.h"

namespace {

const char* const kSrc = "SipMsgValCheck";

// Placeholders of a request that lacks the header (only a message built by
// hand can: the decoder refuses one without From, To, Call-ID or CSeq).
const char kAnonUri[] = "<sip:anonymous@anonymous.invalid>";
// Appended to a To value that has no "tag=", so the answer always carries a To tag.
const char kToTag[] = ";tag=00000001";
const char kNoCallId[] = "invalidcallID";
const char kNoCSeq[] = "1 UnknownMethod";

// Longest reason phrase a status line holds.
constexpr size_t SIP_VAL_REASON_MAX = 128;

// What the answer carries besides the copied headers.
enum ValRspKind {
  // Picks which extra headers mMsgValCheck adds to the answer after mMakeResponse has copied the
  // request's headers.
  valRspKind_None = 0,
  valRspKind_UnsuppRequire,
  valRspKind_UnsuppProxyRequire,
  valRspKind_Allow,
  valRspKind_Accept,
};

// Only points at the caller's text and makes no copy here, so the text must still be valid when
// the value is used.
SipMsgHdrValue sHdr(const char* text, size_t len) {
  SipMsgHdrValue v;
  v.mValue = const_cast<char*>(text);
  v.mLength = static_cast<xui32>(len);
  return v;
}

SipMsgHdrValue sHdr(const char* text) { return sHdr(text, strlen(text)); }

// Case-sensitive comparison over the whole length: "100rel" does not match "100REL", and a value
// with a trailing blank does not match either.
bool sSameText(const SipMsgHdrValue& v, const char* entry) {
  size_t n = strlen(entry);
  return v.mLength == n && memcmp(v.mValue, entry, n) == 0;
}

// Adds one value at the front of a header of the response; a failure is
// only logged (the other values are still added).
void sAddFront(SipMsgId rsp, const char* name, const char* text) {
  SipRtn rtn = sipMsgAddHdrValue(rsp, name, sHdr(text), uFalse);
  if (rtn != sipRtn_OK)
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgValCheck] sipMsgAddHdrValue(%s:%s) Fail(%s)", name, text,
                STR_SipRtn(rtn));
}

void sDelete(SipMsgId msgId) {
  SipRtn rtn = sipMsgDelete(msgId);
  // A failed delete is only logged; the caller goes on in every case.
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipMsgValEntity] sipMsgDelete(%lu) Fail(%s)", msgId, STR_SipRtn(rtn));
}

}  // namespace

SipMsgValEntity::SipMsgValEntity(SipEntity* pEntity) {
  // Zeroing sets every count and every checking flag to 0. A null entity therefore leaves mIsValid
  // at its zeroed value and no check configured.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  if (pEntity == nullptr) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::SipMsgValEntity] pTrsEntity is NULL");
    return;
  }
  mEntity = pEntity;
  mIsValid = uTrue;
}

SipMsgValEntity::~SipMsgValEntity() { mEntity = nullptr; }

// Counts consecutive characters that match the pattern. On a mismatch the count restarts at 0 and
// the current character is not tested again. For example, "ACK " in "ACK sip:x" completes at index
// 3.
Boolean SipMsgValEntity::mFindString(const char* pMsg, xui32 msgLen, const char* string) {
  // A null text, zero length, null pattern or empty pattern all give uFalse.
  if (pMsg == nullptr || msgLen == 0 || string == nullptr) return uFalse;
  size_t want = strlen(string);
  if (want == 0) return uFalse;
  size_t run = 0;
  for (xui32 i = 0; i < msgLen; ++i) {
    if (pMsg[i] == string[run]) {
      if (++run == want) return uTrue;
    } else {
      run = 0;
    }
  }
  return uFalse;
}

// ---------------------------------------------------------------------------
// Single checks.

SipRtn SipMsgValEntity::mURISchemeCheck(SipMsgId msgId) {
  if (msgId == 0) return sipRtn_BadArg;
  SipStartLineValue sl;
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_StartLine, &sl, sizeof(sl), 0);
  // Only whether the start line reads as a typed value is tested. sipRtn_NotSupport becomes
  // sipRtn_InvalidMsg, which mMsgValCheck answers with 416. Any other failure becomes
  // sipRtn_InternalErr, which ends validation without an answer.
  if (rtn == sipRtn_NotSupport) return sipRtn_InvalidMsg;
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mURISchemeCheck] sipMsgGetValue(StartLine) Fail(%s)", STR_SipRtn(rtn));
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

SipRtn SipMsgValEntity::mContentLengthCheck(SipMsgId msgId) {
  if (msgId == 0) return sipRtn_BadArg;
  xui32 count = 0;
  if (sipMsgGetHdrValueCount(msgId, "Content-Length", &count) != sipRtn_OK) return sipRtn_InternalErr;
  // A message without Content-Length passes.
  if (count == 0) return sipRtn_OK;
  SipMsgHdrValue value;
  if (sipMsgGetHdrValue(msgId, "Content-Length", &value, 0) != sipRtn_OK) return sipRtn_InternalErr;
  SipMsgBody body;
  SipRtn rtn = sipMsgGetBody(msgId, &body);
  if (rtn != sipRtn_OK) return rtn;
  // 16 bytes hold any 32-bit decimal, which is at most 10 digits. The header text must equal the
  // printed body length exactly: a 5-byte body passes with "5" but fails with "05" or " 5", and
  // that failure is answered with 400.
  char text[16];
  snprintf(text, sizeof(text), "%u", body.mLength);
  return sSameText(value, text) ? sipRtn_OK : sipRtn_InvalidMsg;
}

SipRtn SipMsgValEntity::mMaxForwardsCheck(SipMsgId msgId) {
  if (msgId == 0) return sipRtn_BadArg;
  SipMethod method = sipMethod_EXTENSION;
  SipRtn rtn = sipMsgGetType(msgId, &method, nullptr, nullptr);
  if (rtn != sipRtn_OK) return rtn;
  // OPTIONS is exempt, so it is never refused for Max-Forwards.
  if (method == sipMethod_OPTIONS) return sipRtn_OK;
  SipMsgHdrValue value;
  rtn = sipMsgGetHdrValue(msgId, "Max-Forwards", &value, 0);
  // An absent header passes.
  if (rtn == sipRtn_NotExist) return sipRtn_OK;
  if (rtn != sipRtn_OK) return sipRtn_InternalErr;
  // Only "0" on its own or "0 " followed by more text counts as zero here. Any other text,
  // including "00", goes to the numeric check below.
  bool zero = (value.mLength == 1 && value.mValue[0] == '0') ||
              (value.mLength >= 2 && value.mValue[0] == '0' && value.mValue[1] == ' ');
  if (zero) return sipRtn_InvalidMsg;
  // Anything but a number within 32 bits ("-1", "1x", "4294967296") cannot
  // be counted down: the request is refused, not forwarded as it stands.
  xui32 hops = 0;
  if (sipMsgUtilDigits2UInt(value.mValue, value.mLength, &hops) != uTrue) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMaxForwardsCheck] Invalid Max-Forwards(%.*s)",
                static_cast<int>(value.mLength), value.mValue);
    // sipRtn_DecodeErr rather than sipRtn_InvalidMsg, so mMsgValCheck stops without sending any
    // answer.
    return sipRtn_DecodeErr;
  }
  return sipRtn_OK;
}

SipRtn SipMsgValEntity::mRequireCheck(SipMsgId msgId, SipMsgHdrValue* pHdrValue, xui32* pCnt, Boolean isProxy) {
  if (msgId == 0 || pHdrValue == nullptr || pCnt == nullptr) return sipRtn_BadArg;
  const char* name = isProxy == uTrue ? "Proxy-Require" : "Require";
  xui32 known = isProxy == uTrue ? mPRequireCount : mRequireCount;
  // Each of the two kinds uses its own configured table and count.
  char(*table)[SIP_MSG_VAL_CHECK_REQUIRE_LEN] = isProxy == uTrue ? mProxyRequire : mRequire;
  xui32 count = 0;
  SipRtn rtn = sipMsgGetHdrValueCount(msgId, name, &count);
  if (rtn != sipRtn_OK) return rtn;
  bool failed = false;
  for (xui32 i = 0; i < count; ++i) {
    SipMsgHdrValue value;
    rtn = sipMsgGetHdrValue(msgId, name, &value, i);
    if (rtn != sipRtn_OK) return rtn;
    bool supported = false;
    // A tag counts as supported only on an exact text match with a configured entry.
    for (xui32 k = 0; k < known && !supported; ++k) supported = sSameText(value, table[k]);
    if (supported) continue;
    failed = true;
    // The answer names at most as many tags as the collecting array holds.
    if (*pCnt < SIP_MSG_VAL_CHECK_MAX_UNSUPP) pHdrValue[(*pCnt)++] = value;
  }
  // All values are scanned before returning, so every unsupported tag is collected up to the
  // array's cap. Tags are appended after *pCnt, which mMsgValCheck shares between Require and
  // Proxy-Require. Proxy-Require is checked only after Require passed, so *pCnt is still 0 then.
  return failed ? sipRtn_InvalidMsg : sipRtn_OK;
}

SipRtn SipMsgValEntity::mMethodCheck(SipMsgId msgId) {
  if (msgId == 0) return sipRtn_BadArg;
  SipStartLineValue sl;
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_StartLine, &sl, sizeof(sl), 0);
  if (rtn != sipRtn_OK) return rtn;
  // A status line here gives sipRtn_InternalErr, which ends validation without an answer.
  if (sl.choice != SipStartLineValue_mRequest_chosen) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMethodCheck] not a request line");
    return sipRtn_InternalErr;
  }
  const SipRequestLine& rl = sl.u.mRequest;
  // An extension method is matched by its own text. Known methods are matched by their name from
  // STR_SipMethod. Each is compared case-sensitively against the configured method table.
  const char* name = (rl.bit_mask & SipRequestLine_ext_present) != 0 ? rl.mExt : STR_SipMethod(rl.mMethod, uTrue);
  for (xui32 k = 0; k < mMethodCount; ++k) {
    if (strcmp(name, mMethod[k]) == 0) return sipRtn_OK;
  }
  return sipRtn_InvalidMsg;
}

SipRtn SipMsgValEntity::mBodyCheck(SipMsgId msgId, Boolean* isPassContType, Boolean* isPassContLang,
                                   Boolean* isPassContEnc) {
  if (msgId == 0 || isPassContType == nullptr || isPassContLang == nullptr || isPassContEnc == nullptr)
    return sipRtn_BadArg;
  xui32 count = 0;
  SipRtn rtn;
  // An empty Content-Type table accepts any value; the same holds for the two lists below.
  if (mContentTypeCount > 0) {
    rtn = sipMsgGetValueCount(msgId, sipMsgPDU_ContType, &count);
    if (rtn != sipRtn_OK) return rtn;
    for (xui32 i = 0; i < count; ++i) {
      SipContTypeValue v;
      rtn = sipMsgGetValue(msgId, sipMsgPDU_ContType, &v, sizeof(v), i);
      if (rtn != sipRtn_OK) return rtn;
      bool ok = false;
      // Both type and subtype must match one configured pair exactly.
      for (xui32 k = 0; k < mContentTypeCount && !ok; ++k)
        ok = strcmp(v.mType, mContentType[k].mType) == 0 && strcmp(v.mSubType, mContentType[k].mSubType) == 0;
      // The first mismatch clears only its own pass flag and returns. mMsgValCheck reads that flag
      // to know which Accept header to build.
      if (!ok) {
        *isPassContType = uFalse;
        return sipRtn_InvalidMsg;
      }
    }
  }
  struct RawList {
    xui32 mCount;
    char (*mTable)[SIP_MSG_VAL_CHECK_CONT_LEN];
    const char* mName;
    Boolean* mPass;
  };
  // Each configured table is paired with its header name and with the pass flag to clear on a
  // mismatch.
  const RawList lists[] = {{mContentLangCount, mContentLang, "Content-Language", isPassContLang},
                           {mContentEncodingCount, mContentEncoding, "Content-Encoding", isPassContEnc}};
  for (const RawList& l : lists) {
    if (l.mCount == 0) continue;
    rtn = sipMsgGetHdrValueCount(msgId, l.mName, &count);
    if (rtn != sipRtn_OK) return rtn;
    for (xui32 i = 0; i < count; ++i) {
      SipMsgHdrValue value;
      rtn = sipMsgGetHdrValue(msgId, l.mName, &value, i);
      if (rtn != sipRtn_OK) return rtn;
      bool ok = false;
      for (xui32 k = 0; k < l.mCount && !ok; ++k) ok = sSameText(value, l.mTable[k]);
      if (!ok) {
        *l.mPass = uFalse;
        return sipRtn_InvalidMsg;
      }
    }
  }
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Validation and answers.

void SipMsgValEntity::mTrace(char* text, xui32 len, SipTpInfo tpInfo, Boolean isSend) {
  // Tracing happens only when the entity has an unusual-trace callback.
  if (mEntity == nullptr || mEntity->mUnusualTraceFn == nullptr) return;
  SipTraceInfo info;
  info.mEncMsg = text;
  info.mEncMsgLen = len;
  info.mTpInfo = tpInfo;
  info.mIsSend = isSend;
  info.mIsRetrans = uFalse;
  info.mUserPtr = nullptr;
  mEntity->mUnusualTraceFn(mEntity, info);
}

SipRtn SipMsgValEntity::mAnswer(SipMsgId rspMsg, SipTpInfo tpInfo, Boolean* sendResp, char* pEncMsg,
                                xui32 encMsgLen, Boolean count) {
  // A stream needs Content-Length to frame the message (RFC 3261 18.3).
  if (tpInfo.mProtocol == sipProtocol_tcp) sAddFront(rspMsg, "Content-Length", "0");
  // Encodes into the member buffer mEncBuffer and sets mEncMsgLen, so each answer overwrites the
  // previous encoding.
  SipRtn rtn = sipMsgEncode(rspMsg, mEncBuffer, sizeof(mEncBuffer), &mEncMsgLen);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgValCheck] sipMsgEncode() Fail(%s)", STR_SipRtn(rtn));
    sDelete(rspMsg);
    return rtn;
  }
  // Only the first 5 received bytes are searched. An ACK is never answered: the response is
  // dropped, yet *sendResp becomes uTrue and the result is sipRtn_OK.
  xui32 head = encMsgLen < 5 ? encMsgLen : 5;
  if (pEncMsg != nullptr && mFindString(pEncMsg, head, "ACK ") == uTrue) {
    SIP_STK_DEB0(kSrc, "SipMsgValEntity::mMsgValCheck] Method is ACK");
    sDelete(rspMsg);
    *sendResp = uTrue;
    return sipRtn_OK;
  }
  rtn = sipTpSend(mEntity, tpInfo, mEncBuffer, mEncMsgLen, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgValCheck] sipTpSend() Fail(%s)", STR_SipRtn(rtn));
    sDelete(rspMsg);
    return rtn;
  }
  // Statistics are updated only for answers from mMsgValCheck; mMsgViaCheck passes uFalse, so its
  // 400 is not counted.
  if (count == uTrue) {
    rtn = sipUtilStatUpdate(rspMsg, &mEntity->mStatValue, uFalse, uFalse, nullptr);
    if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgValCheck] sipUtilStatUpdate() Fail(%s)", STR_SipRtn(rtn));
  }
  mTrace(mEncBuffer, mEncMsgLen, tpInfo, uTrue);
  // The response is deleted on every path once it reaches mAnswer, so callers must not use rsp
  // afterwards.
  sDelete(rspMsg);
  *sendResp = uTrue;
  return sipRtn_OK;
}

// Enabled checks run in a fixed order: URI scheme (416), Content-Length (400), Max-Forwards (483),
// Require (420), method (405), Proxy-Require (420) and body (415). The first one that finds the
// request invalid decides the status.
SipRtn SipMsgValEntity::mMsgValCheck(SipMsgId msgId, SipTpInfo tpInfo, Boolean* sendResp, char* pEncMsg,
                                     xui32 encMsgLen) {
  if (msgId == 0 || sendResp == nullptr) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgValCheck] msgId(%lu) or sendResp(%p) is NULL", msgId,
                static_cast<void*>(sendResp));
    return sipRtn_BadArg;
  }
  *sendResp = uFalse;
  ValRspKind kind = valRspKind_None;
  SipMsgHdrValue unsupp[SIP_MSG_VAL_CHECK_MAX_UNSUPP];
  xui32 unsuppCnt = 0;
  Boolean passType = uTrue, passLang = uTrue, passEnc = uTrue;
  xui32 status = 0;
  SipRtn rtn;
  // Each check maps its failure to a status; anything else but a pass ends
  // the validation unanswered.
  auto run = [&](SipRtn r, xui32 code, ValRspKind k) -> bool {
    // An invalid request records its status and answer kind and stops the remaining checks.
    if (r == sipRtn_InvalidMsg) {
      status = code;
      kind = k;
      return true;
    }
    // Any other result is kept in rtn; sipRtn_OK lets the next check run, and anything else stops
    // validation.
    rtn = r;
    return r != sipRtn_OK;
  };
  rtn = sipRtn_OK;
  bool stop = false;
  if (!stop && mURISchemeChecking == uTrue) stop = run(mURISchemeCheck(msgId), 416, valRspKind_None);
  if (!stop && mContentLengthChecking == uTrue) stop = run(mContentLengthCheck(msgId), 400, valRspKind_None);
  if (!stop && mMaxForwardsChecking == uTrue) stop = run(mMaxForwardsCheck(msgId), 483, valRspKind_None);
  if (!stop && mRequireChecking == uTrue) {
    xui32 n = 0;
    // Requests without Require skip the check. A failure to count the values stops validation
    // unanswered.
    SipRtn r = sipMsgGetHdrValueCount(msgId, "Require", &n);
    if (r != sipRtn_OK) {
      rtn = r;
      stop = true;
    } else if (n > 0) {
      stop = run(mRequireCheck(msgId, unsupp, &unsuppCnt, uFalse), 420, valRspKind_UnsuppRequire);
    }
  }
  if (!stop && mMethodChecking == uTrue) stop = run(mMethodCheck(msgId), 405, valRspKind_Allow);
  if (!stop && mProxyRequireChecking == uTrue) {
    xui32 n = 0;
    SipRtn r = sipMsgGetHdrValueCount(msgId, "Proxy-Require", &n);
    if (r != sipRtn_OK) {
      rtn = r;
      stop = true;
    } else if (n > 0) {
      stop = run(mRequireCheck(msgId, unsupp, &unsuppCnt, uTrue), 420, valRspKind_UnsuppProxyRequire);
    }
  }
  if (!stop && mBodyChecking == uTrue)
    stop = run(mBodyCheck(msgId, &passType, &passLang, &passEnc), 415, valRspKind_Accept);
  // No status means no check found the request invalid. rtn is then returned as it stands,
  // sipRtn_OK if everything passed, and *sendResp stays uFalse.
  if (status == 0) {
    if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgValCheck] check Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }

  // The received text is traced as unusual input (isSend uFalse) before the answer is built.
  mTrace(pEncMsg, encMsgLen, tpInfo, uFalse);
  SipMsgId rsp = 0;
  // A null reason makes mMakeResponse take the default reason for the status.
  rtn = mMakeResponse(msgId, status, &rsp, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgValCheck] sipTrsMakeResponse() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  switch (kind) {
    case valRspKind_UnsuppRequire:
    case valRspKind_UnsuppProxyRequire:
      for (xui32 i = 0; i < unsuppCnt; ++i) {
        // The raw tag is not NUL-terminated, so it is copied into a string first. Each tag becomes
        // its own Unsupported value.
        std::string tag(unsupp[i].mValue, unsupp[i].mLength);
        sAddFront(rsp, "Unsupported", tag.c_str());
      }
      break;
    case valRspKind_Allow:
      // Allow lists every configured method.
      for (xui32 i = 0; i < mMethodCount; ++i) sAddFront(rsp, "Allow", mMethod[i]);
      break;
    case valRspKind_Accept:
      // Only the list that failed is answered, tested in the same order as mBodyCheck: type, then
      // language, then encoding.
      if (passType != uTrue) {
        for (xui32 i = 0; i < mContentTypeCount; ++i) {
          // 32 + "/" + 32 characters and the NUL.
          char text[2 * sizeof(mContentType[i].mType) + 1];
          // For example, "application" and "sdp" give "application/sdp". The buffer is 2 × 33 + 1
          // = 67 bytes, which is enough.
          snprintf(text, sizeof(text), "%s/%s", mContentType[i].mType, mContentType[i].mSubType);
          sAddFront(rsp, "Accept", text);
        }
      } else if (passLang != uTrue) {
        for (xui32 i = 0; i < mContentLangCount; ++i) sAddFront(rsp, "Accept-Language", mContentLang[i]);
      } else if (passEnc != uTrue) {
        for (xui32 i = 0; i < mContentEncodingCount; ++i) sAddFront(rsp, "Accept-Encoding", mContentEncoding[i]);
      } else {
        // The message model itself said "invalid" while reading: no check
        // failed, so there is nothing to answer.
        SIP_STK_MIN(kSrc,
                    "SipMsgValEntity::mMsgValCheck] body = uTrue But isPassContType= uTrue, isPassContLang = uTrue, "
                    "isPassContEnc = uTrue");
        // mAnswer is not reached on this path, so the built response is deleted here.
        sDelete(rsp);
        return sipRtn_InternalErr;
      }
      break;
    case valRspKind_None:
      break;
  }
  return mAnswer(rsp, tpInfo, sendResp, pEncMsg, encMsgLen, uTrue);
}

// With a readable start line, the top Via must decode as a typed value, otherwise
// sipRtn_DecodeErr. Without one, the result depends on the received text's first line.
SipRtn SipMsgValEntity::mMsgCheck(SipMsgId msgId, char* pEncMsg, xui32 encMsgLen) {
  if (msgId == 0) return sipRtn_BadArg;
  SipMsgHdrValue sl;
  if (sipMsgGetHdrValue(msgId, "StartLine", &sl, 0) == sipRtn_OK) {
    SipViaValue via;
    if (sipMsgGetValue(msgId, sipMsgPDU_Via, &via, sizeof(via), 0) != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgCheck] Invalid Via");
      return sipRtn_DecodeErr;
    }
    return sipRtn_OK;
  }
  // The message has no start line of its own: decide on the received text's
  // first line, never reading past its length.
  if (pEncMsg == nullptr) return sipRtn_DecodeErr;
  xui32 lineLen = 0;
  while (lineLen < encMsgLen && pEncMsg[lineLen] != '\r' && pEncMsg[lineLen] != '\n') ++lineLen;
  // Shorter than 9 characters gives sipRtn_DecodeErr. This also keeps the 8-byte comparison below
  // within the line.
  if (lineLen < 9) return sipRtn_DecodeErr;
  // A status line or an ACK is dropped unanswered (sipRtn_DecodeErr). Any other request gives
  // sipRtn_InvalidMsg, which mMsgViaCheck answers with 400.
  if (strncmp(pEncMsg, "SIP/2.0 ", 8) == 0 || strncmp(pEncMsg, "ACK ", 4) == 0) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgCheck] Invalid StartLine");
    return sipRtn_DecodeErr;
  }
  return sipRtn_InvalidMsg;
}

SipRtn SipMsgValEntity::mMsgViaCheck(SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg, xui32 encMsgLen,
                                     Boolean* sendResp) {
  if (msgId == 0 || sendResp == nullptr) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgViaCheck] msgId(%lu) or sendResp(%p) is NULL", msgId,
                static_cast<void*>(sendResp));
    return sipRtn_BadArg;
  }
  *sendResp = uFalse;
  SipRtn rtn = mMsgCheck(msgId, pEncMsg, encMsgLen);
  // Only sipRtn_InvalidMsg leads to an answer. Any other result is returned as it is, with
  // *sendResp still uFalse.
  if (rtn != sipRtn_InvalidMsg) return rtn;
  mTrace(pEncMsg, encMsgLen, tpInfo, uFalse);
  SipMsgId rsp = 0;
  rtn = mMakeResponse(msgId, 400, &rsp, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMsgViaCheck] mMakeResponse() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  return mAnswer(rsp, tpInfo, sendResp, pEncMsg, encMsgLen, uFalse);
}

// Builds a new response holding the start line plus the request's From, To, Call-ID, CSeq and
// every Via. The caller owns *pRspMsg and must delete it; mAnswer does so.
SipRtn SipMsgValEntity::mMakeResponse(SipMsgId msgId, xui32 rspCode, SipMsgId* pRspMsg, char* pReason) {
  if (mEntity == nullptr) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMakeResponse] mEntity is NULL");
    return sipRtn_InternalErr;
  }
  // A zero code is sipRtn_BadArg; other codes outside 100..699 are sipRtn_InvalParam below.
  if (msgId == 0 || rspCode == 0 || pRspMsg == nullptr) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMakeResponse] msgId(%lu), rspCode(%u) or pRspMsg(%p) is NULL", msgId,
                rspCode, static_cast<void*>(pRspMsg));
    return sipRtn_BadArg;
  }
  if (rspCode < 100 || rspCode > 699) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMakeResponse] Invalid rspCode(%u)", rspCode);
    return sipRtn_InvalParam;
  }
  SipMsgId rsp = 0;
  SipRtn rtn = sipMsgCreate(&rsp);
  if (rtn != sipRtn_OK) return rtn;
  // Every failure after creation goes through here, so the partly built response is deleted and
  // never returned.
  auto fail = [&](const char* what, SipRtn r) {
    SIP_STK_MIN(kSrc, "SipMsgValEntity::mMakeResponse] %s Fail(%s)", what, STR_SipRtn(r));
    sDelete(rsp);
    return r;
  };
  SipStartLineValue sl;
  memset(&sl, 0, sizeof(sl));
  sl.choice = SipStartLineValue_mResponse_chosen;
  sl.u.mResponse.mStatusCode = static_cast<xui16>(rspCode);
  // A reason of at most 128 characters fits the 129-byte field. A null or longer reason falls back
  // to the entity's default reason for the code.
  if (pReason != nullptr && strlen(pReason) <= SIP_VAL_REASON_MAX) {
    strcpy(sl.u.mResponse.mReason, pReason);
  } else {
    rtn = sipTrsUtilSetDftReason(mEntity, static_cast<xui16>(rspCode), sl.u.mResponse.mReason,
                                 sizeof(sl.u.mResponse.mReason));
    if (rtn != sipRtn_OK) return fail("sipTrsUtilSetDftReason()", rtn);
  }
  rtn = sipMsgAddValue(rsp, sipMsgPDU_StartLine, &sl, sizeof(sl), uFalse);
  if (rtn != sipRtn_OK) return fail("sipMsgAddValue(StartLine)", rtn);

  SipMsgHdrValue v;
  // The raw From text is copied, or the anonymous placeholder is used when the request has none.
  rtn = sipMsgGetHdrValue(msgId, "From", &v, 0) == sipRtn_OK ? sipMsgAddHdrValue(rsp, "From", v, uFalse)
                                                             : sipMsgAddHdrValue(rsp, "From", sHdr(kAnonUri), uFalse);
  if (rtn != sipRtn_OK) return fail("sipMsgAddHdrValue(From)", rtn);
  std::string to;
  if (sipMsgGetHdrValue(msgId, "To", &v, 0) == sipRtn_OK) {
    to.assign(v.mValue, v.mLength);
    // The search looks for "tag=" anywhere in the value. For example, "<sip:b@h>" becomes
    // "<sip:b@h>;tag=00000001".
    if (mFindString(v.mValue, v.mLength, "tag=") != uTrue) to += kToTag;
  } else {
    to = std::string(kAnonUri) + kToTag;
  }
  rtn = sipMsgAddHdrValue(rsp, "To", sHdr(to.data(), to.size()), uFalse);
  if (rtn != sipRtn_OK) return fail("sipMsgAddHdrValue(To)", rtn);
  rtn = sipMsgGetHdrValue(msgId, "Call-ID", &v, 0) == sipRtn_OK
            ? sipMsgAddHdrValue(rsp, "Call-ID", v, uFalse)
            : sipMsgAddHdrValue(rsp, "Call-ID", sHdr(kNoCallId), uFalse);
  if (rtn != sipRtn_OK) return fail("sipMsgAddHdrValue(Call-ID)", rtn);
  rtn = sipMsgGetHdrValue(msgId, "CSeq", &v, 0) == sipRtn_OK ? sipMsgAddHdrValue(rsp, "CSeq", v, uFalse)
                                                             : sipMsgAddHdrValue(rsp, "CSeq", sHdr(kNoCSeq), uFalse);
  if (rtn != sipRtn_OK) return fail("sipMsgAddHdrValue(CSeq)", rtn);
  xui32 viaCnt = 0;
  if (sipMsgGetHdrValueCount(msgId, "Via", &viaCnt) == sipRtn_OK) {
    for (xui32 i = 0; i < viaCnt; ++i) {
      // Copying stops at the first Via that cannot be read; Vias already added are kept.
      if (sipMsgGetHdrValue(msgId, "Via", &v, i) != sipRtn_OK) break;
      if (i == 0) {
        SipViaValue via;
        // The top Via is decoded only so a bad one gets logged; it is still copied.
        if (sipMsgDecodePDU(v, sipMsgPDU_Via, &via, sizeof(via)) != sipRtn_OK)
          SIP_STK_MIN(kSrc, "SipMsgValEntity::mMakeResponse] top Via does not decode");
      }
      // Vias are added in the order they were received.
      rtn = sipMsgAddHdrValue(rsp, "Via", v, uTrue);
      if (rtn != sipRtn_OK) return fail("sipMsgAddHdrValue(Via)", rtn);
    }
  }
  *pRspMsg = rsp;
  return sipRtn_OK;
}
