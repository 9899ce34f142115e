// Validation of received requests with automatic error responses.
//
// Two checks at two points of the receive road:
//  - mMsgViaCheck, for every message the transport has just decoded: a
//    request whose start line cannot be read is answered 400 (uncounted);
//    a message whose top Via cannot be read is dropped.
//  - mMsgValCheck, for every received request when the transaction layer
//    takes it: the switched-on checks in this order, the first failing one
//    answering: Request-URI scheme 416, Content-Length 400, Max-Forwards 483
//    (OPTIONS exempt), Require 420, method 405, Proxy-Require 420, body 415.
// An answer goes back with sipTpSend over the request's own SipTpInfo,
// without a transaction; an ACK is never answered. The response message is
// deleted before the check returns; its text stays in mEncBuffer.
//
// One validator per stack, owned by the stack entity; single thread.
#ifndef SIPMSGVALCHECK_H
#define SIPMSGVALCHECK_H

#include "SipEntity.h"

constexpr xui32 SIP_MSG_VAL_ENC_BUFF_LEN = 18432;
constexpr xui32 SIP_MSG_VAL_CHECK_MAX_METHOD = 32;
constexpr xui32 SIP_MSG_VAL_CHECK_METHOD_LEN = 32;
constexpr xui32 SIP_MSG_VAL_CHECK_MAX_REQUIRE = 16;
constexpr xui32 SIP_MSG_VAL_CHECK_REQUIRE_LEN = 64;
constexpr xui32 SIP_MSG_VAL_CHECK_MAX_CONTTYPE = 10;
constexpr xui32 SIP_MSG_VAL_CHECK_MAX_CONTLANG = 10;
constexpr xui32 SIP_MSG_VAL_CHECK_MAX_CONTENC = 10;
constexpr xui32 SIP_MSG_VAL_CHECK_CONT_LEN = 32;
// Values a configuration list may hold before it is split.
constexpr xui32 SIP_MSG_VAL_CHECK_LIST_MAX = 100;
// Unsupported option tags collected from one request.
constexpr xui32 SIP_MSG_VAL_CHECK_MAX_UNSUPP = 16;

class SipMsgValEntity {
 public:
  SipEntity* mEntity;  // not owned
  Boolean mIsValid;
  char mEncBuffer[SIP_MSG_VAL_ENC_BUFF_LEN];  // last automatic response
  xui32 mEncMsgLen;
  Boolean mProxyRequireChecking;
  Boolean mRequireChecking;
  Boolean mBodyChecking;
  Boolean mMaxForwardsChecking;
  Boolean mContentLengthChecking;
  Boolean mURISchemeChecking;
  Boolean mMethodChecking;
  xui32 mMethodCount;
  char mMethod[SIP_MSG_VAL_CHECK_MAX_METHOD][SIP_MSG_VAL_CHECK_METHOD_LEN];
  xui32 mRequireCount;
  char mRequire[SIP_MSG_VAL_CHECK_MAX_REQUIRE][SIP_MSG_VAL_CHECK_REQUIRE_LEN];
  xui32 mPRequireCount;
  char mProxyRequire[SIP_MSG_VAL_CHECK_MAX_REQUIRE][SIP_MSG_VAL_CHECK_REQUIRE_LEN];
  xui32 mContentTypeCount;
  SipContTypeValue mContentType[SIP_MSG_VAL_CHECK_MAX_CONTTYPE];
  xui32 mContentLangCount;
  char mContentLang[SIP_MSG_VAL_CHECK_MAX_CONTLANG][SIP_MSG_VAL_CHECK_CONT_LEN];
  xui32 mContentEncodingCount;
  char mContentEncoding[SIP_MSG_VAL_CHECK_MAX_CONTENC][SIP_MSG_VAL_CHECK_CONT_LEN];

  // All switches off, every list empty; valid with a non-null entity.
  explicit SipMsgValEntity(SipEntity* pEntity);
  ~SipMsgValEntity();
  SipMsgValEntity(const SipMsgValEntity&) = delete;
  SipMsgValEntity& operator=(const SipMsgValEntity&) = delete;

  // Validates one received request (pEncMsg/encMsgLen: its text).
  //  sipRtn_OK, *sendResp uFalse: passed; go on.
  //  sipRtn_OK, *sendResp uTrue: answered by the stack, or an ACK that
  //    failed (not answered); drop the request.
  //  other: the validation could not be made; drop the request.
  SipRtn mMsgValCheck(SipMsgId msgId, SipTpInfo tpInfo, Boolean* sendResp, char* pEncMsg,
                      xui32 encMsgLen);
  // Start-line and Via check; sipRtn_DecodeErr: drop; sipRtn_OK with
  // *sendResp uTrue: a 400 was sent. An unreadable start line is taken from
  // pEncMsg (at most encMsgLen bytes, up to its line end).
  SipRtn mMsgViaCheck(SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg, xui32 encMsgLen,
                      Boolean* sendResp);
  // sipRtn_OK, sipRtn_InvalidMsg (answer 400) or sipRtn_DecodeErr (drop).
  SipRtn mMsgCheck(SipMsgId msgId, char* pEncMsg, xui32 encMsgLen);

  // Single checks: sipRtn_OK passes, sipRtn_InvalidMsg fails, any other code
  // means the check could not be made.
  SipRtn mURISchemeCheck(SipMsgId msgId);
  SipRtn mContentLengthCheck(SipMsgId msgId);
  SipRtn mMaxForwardsCheck(SipMsgId msgId);
  SipRtn mMethodCheck(SipMsgId msgId);
  // Unsupported tags (at most 16) into pHdrValue[*pCnt].
  SipRtn mRequireCheck(SipMsgId msgId, SipMsgHdrValue* pHdrValue, xui32* pCnt, Boolean isProxy);
  SipRtn mBodyCheck(SipMsgId msgId, Boolean* isPassContType, Boolean* isPassContLang,
                    Boolean* isPassContEnc);

  // An error response to request msgId: status rspCode, pReason (when under
  // 129 characters) or the default phrase; From, To (tagged ";tag=00000001"
  // when it has no tag), Call-ID, CSeq and every Via copied from the request
  // (fixed anonymous values for a missing one). The caller owns *pRspMsg.
  SipRtn mMakeResponse(SipMsgId msgId, xui32 rspCode, SipMsgId* pRspMsg, char* pReason);

  // Run search over the first msgLen characters: a mismatch restarts the
  // run without trying that character again as a start.
  static Boolean mFindString(const char* pMsg, xui32 msgLen, const char* string);

 private:
  // Unusual trace, encode, send back on tpInfo (TCP: "Content-Length: 0"
  // first), unusual trace of the answer; deletes rspMsg in every case.
  SipRtn mAnswer(SipMsgId rspMsg, SipTpInfo tpInfo, Boolean* isAck, char* pEncMsg,
                 xui32 encMsgLen, Boolean count);
  void mTrace(char* text, xui32 len, SipTpInfo tpInfo, Boolean isSend);
};

// Configuration (each takes the entity sipInit gave; sipRtn_InternalErr for
// a null entity or one without validator).
//
// Plain switches.
SipRtn sipCheckContentLength(SipEntity* pEntity, Boolean doCheck);
SipRtn sipCheckMaxForwards(SipEntity* pEntity, Boolean doCheck);
SipRtn sipCheckURIScheme(SipEntity* pEntity, Boolean doCheck);
// List switches: with doCheck uTrue a comma-separated list (not null) of at
// most the list's number of values, each below its length limit, else
// sipRtn_InvalidMsgSize with the count and switch as they were (more than
// 100 values are refused before any is copied). With doCheck uFalse the
// list is emptied and the switch turned off (the body lists keep the body
// check on while another body list holds values).
//   methods: 32 values of at most 31 characters
//   Require, Proxy-Require: 16 values of at most 15 characters
//   languages: 10 of at most 31; encodings: 10 of at most 9
SipRtn sipCheckAllowMethod(SipEntity* pEntity, const char* methodList, Boolean doCheck);
SipRtn sipCheckRequire(SipEntity* pEntity, const char* requireList, Boolean doCheck);
SipRtn sipCheckProxyRequire(SipEntity* pEntity, const char* proxyRequireList, Boolean doCheck);
SipRtn sipCheckContentLanguage(SipEntity* pEntity, const char* contLangList, Boolean doCheck);
SipRtn sipCheckContentEncoding(SipEntity* pEntity, const char* contEncList, Boolean doCheck);
// listCnt records copied whole (at most 10, else sipRtn_InvalidMsgSize).
SipRtn sipCheckContentType(SipEntity* pEntity, const SipContTypeValue* pContTypeList,
                           xui32 listCnt, Boolean doCheck);

#endif  // SIPMSGVALCHECK_H
