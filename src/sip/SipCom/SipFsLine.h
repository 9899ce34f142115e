// Parse trees of the values that name a message and its body (SipMsgParser,
// PDUs 9 to 12): the start line, CSeq, Content-Type and RAck. Shapes as in
// SipFsTree.h.
#ifndef SIPFSLINE_H
#define SIPFSLINE_H

#include <cstddef>

#include "SipFsDigest.h"
#include "SipFsTree.h"

struct FS_StatusLine {
  uint8_t bit_mask;    // 0x80 mReasonPhrase
  char* mSipVersion;   // as written ("sip/2.0" stays so)
  xui16 mStatusCode;   // 000 to 999
  char* mReasonPhrase;
};
constexpr uint8_t FS_StatusLine_mReasonPhrase_present = 0x80;

struct FS_ReqLine {
  FS_Method mMethod;
  FS_AddrSpec mAddrSpec;  // the Request-URI
  char* mSipVersion;      // as written
};

// PDU 9.
struct FS_StartLineValue {
  xui16 choice;  // 1 mStatusLine, 2 mReqLine
  union {
    FS_StatusLine mStatusLine;
    FS_ReqLine mReqLine;
  } u;
};
constexpr xui16 FS_StartLineValue_mStatusLine_chosen = 1;
constexpr xui16 FS_StartLineValue_mReqLine_chosen = 2;

// PDU 10.
struct FS_CSeqValue {
  xui32 mNumber;
  FS_Method mMethod;
};

// PDU 11.
struct FS_ContTypeValue {
  uint8_t bit_mask;  // 0x80 mPrmList
  char* mType;       // as written
  char* mSubType;
  FS_AuthPrmList mPrmList;
};
constexpr uint8_t FS_ContTypeValue_mPrmList_present = 0x80;

// PDU 12.
struct FS_RAckValue {
  xui32 mRSeq;
  xui32 mCSeq;
  FS_Method mMethod;
};

#define SIP_FS_CELL8(T, m) \
  static_assert(alignof(T) == 8 && offsetof(T, m) % 8 == 0, #T "." #m " is a pointer cell at a multiple of 8")
SIP_FS_CELL8(FS_StartLineValue, u.mStatusLine.mSipVersion);
SIP_FS_CELL8(FS_StartLineValue, u.mStatusLine.mReasonPhrase);
SIP_FS_CELL8(FS_StartLineValue, u.mReqLine.mMethod.u.mExtMethod);
SIP_FS_CELL8(FS_StartLineValue, u.mReqLine.mAddrSpec.u.mKnown.mUriPrms);
SIP_FS_CELL8(FS_StartLineValue, u.mReqLine.mSipVersion);
SIP_FS_CELL8(FS_CSeqValue, mMethod.u.mExtMethod);
SIP_FS_CELL8(FS_ContTypeValue, mType);
SIP_FS_CELL8(FS_ContTypeValue, mPrmList);
SIP_FS_CELL8(FS_RAckValue, mMethod.u.mExtMethod);
#undef SIP_FS_CELL8

#endif  // SIPFSLINE_H
