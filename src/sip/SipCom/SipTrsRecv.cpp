// The receive road of the transaction layer: count, validate, build the
// matching key and search, then either run the matched transaction's
// machine, trace and hand the message to its user, or handle the unmatched
// message (new server transaction, stray ACK or 2xx handed up with id 0,
// stray failure acknowledged when switched on). The received message is
// deleted on every way out.
//
// Keys (at most 511 bytes and a NUL):
//   MC    branch (with "z9hG4bK") . method word (ACK as INVITE; CANCEL as
//         INVITE in the cancel search) . sent-by host . side word
//   NoMC  'R' Request-URI 'C' Call-ID 'S' CSeq 'V' top Via ['F' from tag]
//         ['T' to tag]
// The key-present bit marks a completely built key of the message in hand
// that found nothing, so that its new server transaction enters it without a
// second build; it is cleared before any user is called.
#include <cstdio>
#include <cstring>
#include <string>

#include "GenUtil.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipMsgValCheck.h"
#include "SipStkLog.h"
#include "SipTpApi.h"
#include "SipTpEntity.h"
#include "SipTrsApi.h"
#include "SipTrsEntity.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrsEntity";

// Set in the entity's bit_mask by mTpRecvFn when the search built a complete key but found
// nothing. mSetPID then registers mTrsKey as it stands instead of building it again. mCtrlRecvMsg
// and mTpRecvFn clear it before any user is called.
constexpr xui32 SIP_TRS_KEY_PRESENT = 0x1;

// Appends bytes to a key, keeping room for its NUL; sipRtn_NotSupport (MIN
// line naming the item) when they do not fit.
SipRtn sAppend(SipTrsMsgKey* k, const char* item, const void* bytes, size_t len) {
  // An item fits only when size + len + 1 <= SIP_TRS_MAX_KEY_LEN. The 1 keeps room for the NUL. A
  // refused item leaves the key as it was.
  if (k->mKeySize + len + 1 > SIP_TRS_MAX_KEY_LEN) {
    SIP_STK_MIN(kSrc, "SipTrsEntity] key item %s(%d) does not fit (keySize:%d, max:%d)", item, static_cast<int>(len),
                static_cast<int>(k->mKeySize), SIP_TRS_MAX_KEY_LEN);
    return sipRtn_NotSupport;
  }
  memcpy(k->mKey + k->mKeySize, bytes, len);
  k->mKeySize += static_cast<xui32>(len);
  // The NUL is rewritten after every item, so the key is a C string at each step, including when a
  // later item is refused.
  k->mKey[k->mKeySize] = '\0';
  return sipRtn_OK;
}

// Checks the tag byte and its text together, so the key never ends in a tag without its text. For
// example, 'C' plus a 20-byte Call-ID needs 22 free bytes: the tag, the text and the NUL.
SipRtn sAppendTagged(SipTrsMsgKey* k, char tag, const char* item, const char* text, size_t len) {
  char t = tag;
  if (k->mKeySize + 1 + len + 1 > SIP_TRS_MAX_KEY_LEN) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mMakeTrsKey4NoMC] %s(%d) does not fit (keySize:%d, max:%d)", item,
                static_cast<int>(len), static_cast<int>(k->mKeySize), SIP_TRS_MAX_KEY_LEN);
    return sipRtn_NotSupport;
  }
  SipRtn rtn = sAppend(k, item, &t, 1);
  return rtn == sipRtn_OK ? sAppend(k, item, text, len) : rtn;
}

const char* sHex(const SipTrsMsgKey& k) { return genUtilGetHexDump(k.mKey, k.mKeySize, uFalse); }

}  // namespace

// Builds the key of a request whose branch lacks the magic cookie. It appends items tagged R, C, S
// and V, then F and T when those tags exist. A response gives sipRtn_InvalidMsg. Items are added
// to what pMsgKey already holds, so the caller clears it first, as sMakeKey does. mType is set
// only after every item fits, so an early return leaves it unmarked.
SipRtn SipTrsEntity::mMakeTrsKey4NoMC(SipMsgId msgId, SipTrsMsgKey* pMsgKey) {
  if (msgId == 0 || pMsgKey == nullptr) return sipRtn_BadArg;
  SipStartLineValue sl;
  SipRtn rtn = sipMsgGetValue(msgId, sipMsgPDU_StartLine, &sl, sizeof(sl), 0);
  if (rtn != sipRtn_OK) return rtn;
  if (sl.choice != SipStartLineValue_mRequest_chosen) return sipRtn_InvalidMsg;
  char uri[128];
  xui32 uriLen = 0;
  // The Request-URI is encoded into 128 bytes; the encoder reports the length used.
  rtn = sipMsgEncodeSipUri(&sl.u.mRequest.mUri, uri, sizeof(uri), &uriLen);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sAppendTagged(pMsgKey, 'R', "RequestURI", uri, uriLen);
  if (rtn != sipRtn_OK) return rtn;
  SipCallIdValue callId;
  rtn = sipMsgGetValue(msgId, sipMsgPDU_CallId, &callId, sizeof(callId), 0);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sAppendTagged(pMsgKey, 'C', "Call-ID", callId, strnlen(callId, sizeof(callId)));
  if (rtn != sipRtn_OK) return rtn;
  SipMsgHdrValue v;
  // CSeq and the top Via go into the key as raw header text, not decoded values.
  rtn = sipMsgGetHdrValue(msgId, "CSeq", &v, 0);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sAppendTagged(pMsgKey, 'S', "CSeq", v.mValue, v.mLength);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sipMsgGetHdrValue(msgId, "Via", &v, 0);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sAppendTagged(pMsgKey, 'V', "Via", v.mValue, v.mLength);
  if (rtn != sipRtn_OK) return rtn;
  SipFromValue from;
  rtn = sipMsgGetValue(msgId, sipMsgPDU_From, &from, sizeof(from), 0);
  if (rtn != sipRtn_OK) return rtn;
  // A request without a To tag, such as a dialog-creating one, gets a key without a T item.
  if (from.bit_mask & SipFromTo_tag_present) {
    rtn = sAppendTagged(pMsgKey, 'F', "FromTag", from.mTag, strnlen(from.mTag, sizeof(from.mTag)));
    if (rtn != sipRtn_OK) return rtn;
  }
  SipToValue to;
  rtn = sipMsgGetValue(msgId, sipMsgPDU_To, &to, sizeof(to), 0);
  if (rtn != sipRtn_OK) return rtn;
  if (to.bit_mask & SipFromTo_tag_present) {
    rtn = sAppendTagged(pMsgKey, 'T', "ToTag", to.mTag, strnlen(to.mTag, sizeof(to.mTag)));
    if (rtn != sipRtn_OK) return rtn;
  }
  pMsgKey->mType = sipTrsKeyTypeNoMC;
  return sipRtn_OK;
}

namespace {

// The branch-and-method key of a message into k (cleared first): mType is
// set only when the key is complete.
SipRtn sMakeKey(SipTrsEntity* te, SipMsgId msgId, SipTrsMsgKey* k, Boolean isCancel, Boolean side, bool ownMethod) {
  // Clearing makes mType 0 until the key is complete. mTpRecvFn relies on that to decide whether a
  // key that found nothing may be kept.
  memset(k, 0, sizeof(*k));
  SipMsgType type = sipMsgType_Request;
  SipRtn rtn = sipMsgGetMsgType(msgId, &type);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mFindTrs] sipMsgGetMsgType() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  SipMethod method = sipMethod_EXTENSION;
  xui16 code = 0;
  rtn = sipMsgGetType(msgId, &method, nullptr, &code);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mFindTrs] sipMsgGetType() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  SipViaValue via;
  rtn = sipMsgGetValue(msgId, sipMsgPDU_Via, &via, sizeof(via), 0);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mFindTrs] sipMsgGetValue(Via) Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  // Type, method and code are recorded before the branch check, so they stay in the key even when
  // it is not completed.
  k->mMsgType = type;
  k->mMethod = method;
  k->mStatusCode = code;
  if ((via.bit_mask & SipViaValue_branch_present) == 0) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mFindTrs] Branch does not exist(%s)", STR_SipMethod(method, uTrue));
    return sipRtn_InvalidMsg;
  }
  size_t blen = strnlen(via.mBranch, sizeof(via.mBranch));
  // Without the magic cookie, a request falls back to the NoMC key and a response is refused.
  if (sipTrsUtilIsExistMC(via.mBranch, static_cast<xui32>(blen)) != uTrue) {
    if (type == sipMsgType_Response) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mFindTrs] Invalid Msg Type: Response msg must have Magic Cookie");
      return sipRtn_InvalidMsg;
    }
    rtn = te->mMakeTrsKey4NoMC(msgId, k);
    if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrsEntity::mFindTrs] mMakeTrsKey4NoMC() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  // In a search (ownMethod false), ACK is keyed as INVITE, and so is CANCEL when isCancel is
  // uTrue. An ACK with its INVITE's branch therefore finds the INVITE server transaction. mSetPID
  // passes true, so a transaction is registered under its real method.
  xui32 word = method;
  if (!ownMethod && (method == sipMethod_ACK || (isCancel == uTrue && method == sipMethod_CANCEL)))
    word = sipMethod_INVITE;
  // The side word separates a client and a server transaction that share a branch, method and
  // sent-by. mTpRecvFn searches with uTrue for responses, and mSetPID uses the transaction's own
  // mIsClientTrs.
  xui32 sideWord = static_cast<xui32>(side);
  if ((rtn = sAppend(k, "Branch", via.mBranch, blen)) != sipRtn_OK) return rtn;
  // The method and side go in as the raw bytes of an xui32.
  if ((rtn = sAppend(k, "Method", &word, sizeof(word))) != sipRtn_OK) return rtn;
  // The sent-by host adds at most 64 characters.
  if ((rtn = sAppend(k, "SentBy", via.mSentBy.mHost.mValue, strnlen(via.mSentBy.mHost.mValue, 64))) != sipRtn_OK)
    return rtn;
  if ((rtn = sAppend(k, "Side", &sideWord, sizeof(sideWord))) != sipRtn_OK) return rtn;
  k->mType = sipTrsKeyTypeMC;
  SIP_STK_DEB0(kSrc, "SipTrsEntity::mFindTrs] SipMsgId=%ld. %s..%s(StatusCode:%d). Branch=%d:%s. key=%s",
               static_cast<long>(msgId), STR_SipMsgType(type), STR_SipMethod(method, uTrue), code,
               static_cast<int>(blen), via.mBranch, sHex(*k));
  return sipRtn_OK;
}

}  // namespace

// The key is built into the member mTrsKey, which mSetPID may later reuse. It is looked up in the
// PID table, and the stored id is then resolved to a live transaction. A miss, or an id whose
// transaction is gone, gives sipRtn_NotExist.
SipRtn SipTrsEntity::mFindTrs(SipMsgId msgId, SipTrsId* pTrsId, Boolean isCancel, Boolean isClient) {
  if (msgId == 0 || pTrsId == nullptr) return sipRtn_BadArg;
  SipRtn rtn = sMakeKey(this, msgId, &mTrsKey, isCancel, isClient, false);
  if (rtn != sipRtn_OK) return rtn;
  SipTrsId* stored = nullptr;
  if (mTrsPID->mFind(mTrsKey.mKey, static_cast<xui16>(mTrsKey.mKeySize), &stored) != uTrue) {
    SIP_STK_DEB0(kSrc, "SipTrsEntity::mFindTrs] not exist (key:%s)", sHex(mTrsKey));
    return sipRtn_NotExist;
  }
  SipTrs* trs = mFindTrs(*stored);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mFindTrs] SipTrsUID->mFind(SipTrsId=%d) fail(%s)", static_cast<int>(*stored),
                errorData.string);
    return sipRtn_NotExist;
  }
  // In a cancel search, an INVITE transaction already ended normally by a 2xx counts as absent, so
  // a CANCEL finds nothing to cancel.
  if (isCancel == uTrue && trs->mTrsState == sipTrsStateTerminated && trs->mIsNormTerm == uTrue) {
    SIP_STK_DEB0(kSrc, "SipTrsEntity::mFindTrs] Canceld Trs was found, but this transaction already terminated by 2XX");
    return sipRtn_NotExist;
  }
  *pTrsId = *stored;
  return sipRtn_OK;
}

// Registers a key for trsId. When the key-present bit is set, the key left by the failed search is
// used as is. Otherwise the key is built from msgId with the real method; a response is refused,
// and a key already in the table gives sipRtn_Exist. A failure to store the key deletes the whole
// transaction and returns sipRtn_NotAlloc, so the caller must check whether trsId still exists.
SipRtn SipTrsEntity::mSetPID(SipTrsId trsId, SipMsgId msgId) {
  if (trsId == 0 || msgId == 0) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSetPID] trsId(%ld) or msgId(%ld) is NULL", static_cast<long>(trsId),
                static_cast<long>(msgId));
    return sipRtn_BadArg;
  }
  SipTrs* trs = mFindTrs(trsId);
  if (trs == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSetPID] Invalid trsId(%ld)", static_cast<long>(trsId));
    return sipRtn_NotExist;
  }
  if ((bit_mask & SIP_TRS_KEY_PRESENT) == 0) {
    SipMsgType type = sipMsgType_Request;
    SipRtn rtn = sipMsgGetMsgType(msgId, &type);
    if (rtn != sipRtn_OK) return rtn;
    if (type == sipMsgType_Response) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mSetPID] Msg(%d) is Response!", static_cast<int>(msgId));
      return sipRtn_InvalidMsg;
    }
    rtn = sMakeKey(this, msgId, &mTrsKey, uFalse, trs->mIsClientTrs, true);
    if (rtn != sipRtn_OK) return rtn;
    SipTrsId* stored = nullptr;
    if (mTrsPID->mFind(mTrsKey.mKey, static_cast<xui16>(mTrsKey.mKeySize), &stored) == uTrue) {
      SIP_STK_DEB0(kSrc, "SipTrsEntity::mSetPID] Already exist (key:%s)", sHex(mTrsKey));
      return sipRtn_Exist;
    }
  }
  SipTrsId value = trsId;
  // On success, the table entry is kept in the transaction's mTrsPIDEntry.
  if (mTrsPID->mSet(mTrsKey.mKey, static_cast<xui16>(mTrsKey.mKeySize), &value, nullptr, &trs->mTrsPIDEntry) ==
      nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSetPID] mTrPID->mSet(key=%s) fail(%s)", sHex(mTrsKey), errorData.string);
    trs->mTrsPIDEntry = nullptr;
    // The transaction goes whole (list, timers, id): a bare release of its
    // id would leave it linked in its transport's list.
    SipRtn del = mDeleteTrs(trs, uTrue);
    if (del != sipRtn_OK)
      SIP_STK_MIN(kSrc, "SipTrsEntity::mSetPID] mTrsUID->mReset(%d) fail(%s)", static_cast<int>(trsId), STR_SipRtn(del));
    return sipRtn_NotAlloc;
  }
  SIP_STK_DEB0(kSrc, "SipTrsEntity::mSetPID] SipTrsId(%d)(key=%s) OK", static_cast<int>(trsId), sHex(mTrsKey));
  return sipRtn_OK;
}

// A relay entity always uses its relay transport id; otherwise the transport is found from tpInfo.
// Per-transport data is created on first use. mPreSet reserves the id and the storage together. If
// mInit or mLinkInTp fails, the id is released. sipRtn_NotExist from mCreateTpData is passed on;
// its other failures become sipRtn_NotAlloc.
SipRtn SipTrsEntity::mCreateTrs(SipTpInfo tpInfo, SipTrs** ppTrs, Boolean isClientTrs, void* pUserPtr) {
  SipTpId tpId = 0;
  if (mEntity->mIsRelay == uTrue) {
    tpId = mTpEntity != nullptr ? mTpEntity->mRelayTpId : 0;
    if (tpId == 0) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mCreateTrs] No RelayTpId");
      return sipRtn_InternalErr;
    }
  } else {
    SipRtn rtn = sipFindTp(mEntity, tpInfo, &tpId);
    if (rtn != sipRtn_OK) return rtn;
  }
  SipTrsTpData* data = mFindTpData(tpId);
  if (data == nullptr) {
    SipRtn rtn = mCreateTpData(tpId, &data);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mCreateTrs] mCreateTpData(%d) Fail(%s)", static_cast<int>(tpId), STR_SipRtn(rtn));
      return rtn == sipRtn_NotExist ? sipRtn_NotExist : sipRtn_NotAlloc;
    }
  }
  xi32 uid = 0;
  SipTrs* trs = nullptr;
  if (mTrsUID->mPreSet(&uid, &trs, nullptr, nullptr) != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mCreateTrs] mPreSet fail(%s)", errorData.string);
    return sipRtn_NotAlloc;
  }
  SipRtn rtn = trs->mInit(static_cast<xui32>(uid), this, tpId, isClientTrs, &tpInfo, pUserPtr);
  if (rtn == sipRtn_OK) rtn = mLinkInTp(data, trs);
  if (rtn != sipRtn_OK) {
    (void)mTrsUID->mReset(uid);
    return rtn;
  }
  if (ppTrs != nullptr) *ppTrs = trs;
  return sipRtn_OK;
}

// Builds an ACK into the caller's message *pMsgACKId for a 300 to 699 INVITE response that matched
// no transaction, and sends it over tpInfo with no transaction. The caller creates and deletes
// that message.
SipRtn SipTrsEntity::mSendNon2XXACK4NoTrs(SipMsgId rspMsgId, SipTpInfo tpInfo, SipMsgId* pMsgACKId) {
  if (pMsgACKId == nullptr) return sipRtn_BadArg;
  SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNon2XXACK4NoTrs] Can't find trs and receive non-2xx response");
  SipMsgId ack = *pMsgACKId;
  auto fail = [&](const char* step, SipRtn rtn) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNon2XXACK4NoTrs] %s Fail(%s)", step, STR_SipRtn(rtn));
    return rtn;
  };
  // Request-URI: the first Contact, else the To URI.
  SipUri uri;
  SipContactValue contact;
  SipRtn rtn = sipMsgGetValue(rspMsgId, sipMsgPDU_Contact, &contact, sizeof(contact), 0);
  // Only a missing Contact (sipRtn_NotExist) falls back to To; any other error ends the build.
  if (rtn == sipRtn_OK) {
    uri = contact.mUri;
  } else if (rtn == sipRtn_NotExist) {
    SipToValue to;
    rtn = sipMsgGetValue(rspMsgId, sipMsgPDU_To, &to, sizeof(to), 0);
    if (rtn != sipRtn_OK) return fail("sipMsgGetValue(To)", rtn);
    uri = to.mUri;
  } else {
    return fail("sipMsgGetValue(Contact)", rtn);
  }
  char uriText[129];
  xui32 uriLen = 0;
  rtn = sipMsgEncodeSipUri2ReqUri(&uri, uriText, sizeof(uriText), &uriLen);
  if (rtn != sipRtn_OK) return fail("sipMsgEncodeSipUri2ReqUri()", rtn);
  rtn = sipMsgSetReqLine(ack, sipMethod_ACK, uriText);
  if (rtn != sipRtn_OK) return fail("sipMsgSetReqLine()", rtn);
  // Via: the response's top Via reduced to its branch parameter.
  SipMsgHdrValue v;
  rtn = sipMsgGetHdrValue(rspMsgId, "Via", &v, 0);
  if (rtn != sipRtn_OK) return fail("sipMsgGetHdrValue(Via)", rtn);
  if (v.mLength > 512) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNon2XXACK4NoTrs] topVia.mLength(%d) is too long, MAX(%d)",
                static_cast<int>(v.mLength), 512);
    return sipRtn_InvalidMsg;
  }
  std::string top(v.mValue, v.mLength);
  // Keeps the part before the first ';' and the branch parameter only. For example, "SIP/2.0/UDP
  // h:5060;rport=5060;branch=z9hG4bKx;received=a" becomes "SIP/2.0/UDP h:5060;branch=z9hG4bKx".
  // When branch is the last parameter, end is npos and the rest of the text is kept.
  size_t semi = top.find(';');
  size_t br = semi == std::string::npos ? std::string::npos : top.find("branch", semi);
  if (br == std::string::npos) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNon2XXACK4NoTrs] branch parameter not exist");
    return sipRtn_InvalidMsg;
  }
  size_t end = top.find(';', br);
  std::string via = top.substr(0, semi) + ";" + top.substr(br, end == std::string::npos ? std::string::npos : end - br);
  SipCSeqValue cseq;
  rtn = sipMsgGetValue(rspMsgId, sipMsgPDU_CSeq, &cseq, sizeof(cseq), 0);
  if (rtn != sipRtn_OK) return fail("sipMsgGetValue(CSeq)", rtn);
  // The CSeq number is kept and its method becomes ACK.
  cseq.mMethod = sipMethod_ACK;
  cseq.bit_mask &= static_cast<xui16>(~SipCSeqValue_ext_present);
  SipMsgHdrValue viaHv{&via[0], static_cast<xui32>(via.size())};
  if ((rtn = sipMsgAddHdrValue(ack, "Via", viaHv, uFalse)) != sipRtn_OK) return fail("sipMsgAddHdrValue(Via)", rtn);
  // From and To are copied as header text, tags included.
  for (const char* name : {"From", "To"}) {
    if ((rtn = sipMsgGetHdrValue(rspMsgId, name, &v, 0)) != sipRtn_OK) return fail("sipMsgGetHdrValue(From/To)", rtn);
    if ((rtn = sipMsgAddHdrValue(ack, name, v, uFalse)) != sipRtn_OK) return fail("sipMsgAddHdrValue(From/To)", rtn);
  }
  if ((rtn = sipMsgAddValue(ack, sipMsgPDU_CSeq, &cseq, sizeof(cseq), uFalse)) != sipRtn_OK)
    return fail("sipMsgAddValue(CSeq)", rtn);
  if ((rtn = sipMsgGetHdrValue(rspMsgId, "Call-ID", &v, 0)) != sipRtn_OK) return fail("sipMsgGetHdrValue(Call-ID)", rtn);
  if ((rtn = sipMsgAddHdrValue(ack, "Call-ID", v, uFalse)) != sipRtn_OK) return fail("sipMsgAddHdrValue(Call-ID)", rtn);
  char seventy[] = "70";
  if ((rtn = sipMsgAddHdrValue(ack, "Max-Forwards", SipMsgHdrValue{seventy, 2}, uFalse)) != sipRtn_OK)
    return fail("sipMsgAddHdrValue(Max-Forwards)", rtn);
  rtn = sipTpSend(mEntity, ack, tpInfo, nullptr, nullptr);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSendNon2XXACK4NoTrs] sipTpSend(ACK) Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  return sipRtn_OK;
}

// Handles a message that matched no transaction. Responses never create one: an INVITE 2xx is
// handed up with id 0, an INVITE 300 to 699 is acknowledged when switched on, and others are
// logged; all return sipRtn_NotExist. An ACK is handed up with id 0. Any other request gets a new
// server transaction. *ppTrs is set once it exists, but *pIsContinue stays uTrue only if every
// later step succeeds.
SipRtn SipTrsEntity::mCtrlRecvMsg(SipMsgId msgId, Boolean* pIsContinue, SipTpInfo tpInfo, char* pEncMsg,
                                  xui32 encMsgLen, SipTrs** ppTrs) {
  *pIsContinue = uFalse;
  SipMethod method = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  SipRtn rtn = sipMsgGetType(msgId, &method, &cls, &code);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mCtrlRecvMsg] sipMsgGetType() Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  // A nonzero status code marks a response.
  if (code != 0) {
    SIP_STK_DEB0(kSrc, "CtrlRecvMsg] received response. not exist matching transaction");
    bit_mask &= ~SIP_TRS_KEY_PRESENT;
    if (method == sipMethod_INVITE && cls == sipRspCls_2xx) {
      if (mTrsRecvFn != nullptr) mRecvCallBack(0, msgId, tpInfo, pEncMsg, encMsgLen);
      return sipRtn_NotExist;
    }
    if (method == sipMethod_INVITE && code >= 300 && code <= 699) {
      // When the switch is off, a stray failure response is dropped without an ACK.
      if (mIsSendNon2XXACK4NoTrs != uTrue) return sipRtn_NotExist;
      SipMsgId ack = 0;
      rtn = sipMsgCreate(&ack);
      if (rtn != sipRtn_OK) {
        SIP_STK_MIN(kSrc, "SipTrsEntity::CtrlRecvMsg] sipMsgCreate() Fail(%s)", STR_SipRtn(rtn));
        return rtn;
      }
      rtn = mSendNon2XXACK4NoTrs(msgId, tpInfo, &ack);
      if (rtn != sipRtn_OK)
        SIP_STK_MIN(kSrc, "SipTrsEntity::mCtrlRecvMsg] mSendNon2XXACK4NoTrs() Fail(%s)", STR_SipRtn(rtn));
      // The ACK message is deleted whether or not sending succeeded. A failed delete replaces the
      // result.
      rtn = sipMsgDelete(ack);
      if (rtn != sipRtn_OK) {
        SIP_STK_MIN(kSrc, "SipTrsEntity::mCtrlRecvMsg] sipMsgDelete(msgACKId) Fail(%s)", STR_SipRtn(rtn));
        return rtn;
      }
      return sipRtn_NotExist;
    }
    SIP_STK_MIN(kSrc, "SipTrsEntity::mCtrlRecvMsg] Not Exist Transaction, method(%d:%s), rspClass(%d:%s), rspCode(%d)",
                static_cast<int>(method), STR_SipMethod(method, uTrue), static_cast<int>(cls), STR_SipRspCls(cls),
                static_cast<int>(code));
    return sipRtn_NotExist;
  }
  if (method == sipMethod_ACK) {
    bit_mask &= ~SIP_TRS_KEY_PRESENT;
    if (mTrsRecvFn != nullptr) mRecvCallBack(0, msgId, tpInfo, pEncMsg, encMsgLen);
    SIP_STK_DEB0(kSrc, "CtrlRecvMsg] Recv ACK.");
    return sipRtn_OK;
  }
  SipTrs* trs = nullptr;
  if (mCreateTrs(tpInfo, &trs, uFalse, nullptr) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "CtrlRecvMsg] Recv Request(MsgObjRef=%ld). mCreateTrs fail", static_cast<long>(msgId));
    return sipRtn_NotAlloc;
  }
  *ppTrs = trs;
  *pIsContinue = uTrue;
  auto stop = [&](SipRtn r) {
    *pIsContinue = uFalse;
    return r;
  };
  // RFC 3581: rport gets the port the request came from.
  SipViaValue via;
  rtn = sipMsgGetValue(msgId, sipMsgPDU_Via, &via, sizeof(via), 0);
  if (rtn != sipRtn_OK) return stop(rtn);
  // Only a Via carrying rport is changed. It gets the remote port of the new transaction's
  // transport info.
  if (via.bit_mask & SipViaValue_rport_present) {
    via.mRPort = trs->mTpInfo.mRemoteAddr.mPort;
    rtn = sipMsgChgOwnVia(msgId, &via);
    if (rtn != sipRtn_OK) return stop(rtn);
  }
  // The saved info is what the response builders later copy into the message.
  rtn = trs->mSaveMsgInfo(msgId, uTrue);
  if (rtn != sipRtn_OK) return stop(rtn);
  // The key-present bit is cleared right after registration, before any user is called.
  rtn = mSetPID(trs->mTrsIdx, msgId);
  bit_mask &= ~SIP_TRS_KEY_PRESENT;
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mCtrlRecvMsg] mSetPID(trsId:%d, msgId:%ld) Fail(%s)",
                static_cast<int>(trs->mTrsIdx), static_cast<long>(msgId), STR_SipRtn(rtn));
    // A refused key already gave the id back: nothing is left to delete.
    if (mFindTrs(trs->mTrsIdx) != trs) *ppTrs = nullptr;
    return stop(rtn);
  }
  SipEntity* e = mEntity;
  // The plug-in's choice is taken only if it is App, RegCore or Dialog. Any other answer leaves
  // mUserType unchanged here. Without a plug-in, the user is App.
  if (e->mPlugInFn != nullptr) {
    SipUserType user = e->mPlugInFn(e, 0, tpInfo, msgId);
    if (user == sipUserType_App || user == sipUserType_RegCore || user == sipUserType_Dialog)
      trs->mUserType = user;
    else
      SIP_STK_DEB3(kSrc, "SipTrsEntity::mCtrlRecvMsg] userType is invalid");
  } else {
    trs->mUserType = sipUserType_App;
  }
  return sipRtn_OK;
}

// Receive entry point. It deletes the message on each way out, after a bad argument as well when
// the entity and id are given.
void SipTrsEntity::mTpRecvFn(SipEntity* pEntity, SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg, xui32 encMsgLen) {
  if (pEntity == nullptr || msgId == 0 || pEncMsg == nullptr || encMsgLen == 0) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] Bad argument (SipEntity*=%p, SipMsgId=%ld),pEncMsg*=%p, encMsgLen=%d",
                static_cast<void*>(pEntity), static_cast<long>(msgId), static_cast<void*>(pEncMsg), encMsgLen);
    if (pEntity != nullptr && msgId != 0) (void)sipMsgDelete(msgId);
    return;
  }
  // Every way out deletes the received message: it belongs to this road.
  auto done = [msgId] {
    SipRtn r = sipMsgDelete(msgId);
    if (r != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] sipMsgDelete(%ld) Fail(%s)", static_cast<long>(msgId), STR_SipRtn(r));
  };
  SipTrsEntity* te = pEntity->mTrsEntity;
  if (te == nullptr) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] pTrsEntity is NULL");
    done();
    return;
  }
  SIP_STK_DEB3(kSrc, "SipTrsEntity::mTpRecvFn] recvMsg(len=%d, \n%.*s", encMsgLen, static_cast<int>(encMsgLen), pEncMsg);
  SIP_STK_DEB3(kSrc, "SipTrsEntity::mTpRecvFn]TpInfo:%s", STR_SipTpInfo(&tpInfo));
  SipMsgType type = sipMsgType_Request;
  SipRtn rtn = sipMsgGetMsgType(msgId, &type);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] sipMsgGetMsgType() Fail(%s)", STR_SipRtn(rtn));
    done();
    return;
  }
  // Statistics count every received message, including ones that validation drops afterwards.
  rtn = sipUtilStatUpdate(msgId, &pEntity->mStatValue, uTrue, uFalse, nullptr);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] sipUtilStatUpdate() Fail(%s)", STR_SipRtn(rtn));
  // Only requests are validated. answered means the stack has already responded, or the request is
  // an ACK, so nothing further happens.
  if (type == sipMsgType_Request && pEntity->mMsgValEntity != nullptr) {
    Boolean answered = uFalse;
    rtn = pEntity->mMsgValEntity->mMsgValCheck(msgId, tpInfo, &answered, pEncMsg, encMsgLen);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] Msg Validation Check Fail(%s)", STR_SipRtn(rtn));
      done();
      return;
    }
    if (answered == uTrue) {
      SIP_STK_DEB0(kSrc, "SipTrsEntity::mTpRecvFn] Stack sent appropriate response message or Request is ACK");
      done();
      return;
    }
  }
  SipTrsId trsId = 0;
  // Responses search client transactions and requests search server ones.
  rtn = te->mFindTrs(msgId, &trsId, uFalse, type == sipMsgType_Response ? uTrue : uFalse);
  SipTrs* trs = nullptr;
  if (rtn == sipRtn_OK) {
    trs = te->mFindTrs(trsId);
    if (trs == nullptr) {
      SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] pTrs is NULL");
      done();
      return;
    }
  } else {
    // Only a completely built key is kept for the new server transaction.
    if (rtn == sipRtn_NotExist && te->mTrsKey.mType != 0) te->bit_mask |= SIP_TRS_KEY_PRESENT;
    Boolean isContinue = uFalse;
    (void)te->mCtrlRecvMsg(msgId, &isContinue, tpInfo, pEncMsg, encMsgLen, &trs);
    te->bit_mask &= ~SIP_TRS_KEY_PRESENT;
    if (isContinue != uTrue) {
      // A transaction is deleted only if it is still registered, because a failed mSetPID may have
      // deleted it already.
      if (trs != nullptr && te->mFindTrs(trs->mTrsIdx) == trs) {
        rtn = te->mDeleteTrs(trs, uTrue);
        if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] mDeleteTrs(Forced) Fail(%s)", STR_SipRtn(rtn));
      }
      done();
      return;
    }
    trs->mIsSetVia = uTrue;
    trsId = trs->mTrsIdx;
  }
  Boolean isPass = uTrue, doRetrans = uFalse;
  // The machine clears isPass for an absorbed retransmission and raises doRetrans when it resent
  // its last response.
  rtn = trs->mCtrlMsg(msgId, uTrue, &isPass, &doRetrans);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] SipTrs->mCtrlMsg(SipMsgId=%ld, receviedMsg) fail", static_cast<long>(msgId));
    done();
    return;
  }
  // The trace is told the message was absorbed exactly when isPass is not uTrue.
  rtn = te->mTraceCallBack(trsId, tpInfo, uFalse, isPass == uTrue ? uFalse : uTrue, pEncMsg, encMsgLen, msgId);
  if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] mTraceCallBack() Fail(%s)", STR_SipRtn(rtn));
  // A trace user may have ended the transaction.
  trs = te->mFindTrs(trsId);
  if (trs != nullptr && doRetrans == uTrue) {
    // Traces the resent text from the transaction's buffer. It uses the transaction's transport
    // info when mIsChgTp is set, otherwise the received one.
    rtn = te->mTraceCallBack(trsId, trs->mIsChgTp == uTrue ? trs->mTpInfo : tpInfo, uTrue, uTrue, trs->mEncBuffer,
                             trs->mEncMsgLen, msgId);
    if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] mTraceCallBack() Fail(%s)", STR_SipRtn(rtn));
    trs = te->mFindTrs(trsId);
  }
  if (trs == nullptr) {
    done();
    return;
  }
  // An absorbed message only counts as a received retransmission; no user sees it.
  if (isPass != uTrue) {
    pEntity->mStatValue.mGeneral.mRetransR++;
  } else if (te->mTrsRecvFn != nullptr) {
    // With Via control on, a response loses its top Via before the user gets it; a failure drops
    // the message.
    if (te->mDoViaControl == uTrue && type == sipMsgType_Response) {
      rtn = te->mDeleteTopVia(msgId);
      if (rtn != sipRtn_OK) {
        SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] mDeleteTopVia() Fail(%s)", STR_SipRtn(rtn));
        done();
        return;
      }
    }
    SipTrsId upId = trsId;
    // On a transaction ended normally, an ACK sharing the INVITE's branch is handed up with id 0
    // instead of the transaction's id.
    if (trs->mIsNormTerm == uTrue) {
      SipMethod method = sipMethod_EXTENSION;
      rtn = sipMsgGetType(msgId, &method, nullptr, nullptr);
      if (rtn != sipRtn_OK) {
        SIP_STK_MIN(kSrc, "SipTrsEntity::mTpRecvFn] sipMsgGetType() Fail(%s)", STR_SipRtn(rtn));
        done();
        return;
      }
      if (method == sipMethod_ACK) {
        SIP_STK_DEB0(kSrc, "SipTrsEntity::mTpRecvFn] 2XX ACK has same branch with INVITE");
        upId = 0;
      }
    }
    te->mRecvCallBack(upId, msgId, trs->mTpInfo, pEncMsg, encMsgLen);
  }
  // The user may have ended the transaction; a marked one goes as soon as
  // its state lets it.
  trs = te->mFindTrs(trsId);
  // A transaction marked for deletion goes here only when mMayGoNow allows it; otherwise it stays.
  if (trs != nullptr && trs->mDoDelete == uTrue && te->mMayGoNow(trs) == uTrue) (void)te->mDeleteTrs(trs, uFalse);
  done();
}

// Sets the switch that mCtrlRecvMsg checks before acknowledging an INVITE failure response that
// matched no transaction.
SipRtn sipSetSendNon2XXACK4NoTrs(SipEntity* pEntity, Boolean isSet) {
  if (pEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipSetSendNon2XXACK4NoTrs] pEntity is NULL");
    return sipRtn_BadArg;
  }
  if (pEntity->mTrsEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipSetSendNon2XXACK4NoTrs] TrsEntity is NULL");
    return sipRtn_BadArg;
  }
  pEntity->mTrsEntity->mIsSendNon2XXACK4NoTrs = isSet;
  return sipRtn_OK;
}
