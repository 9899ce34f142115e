// Load-distributor link format: the messages exchanged between this process
// and the SIP load distributor over TCP (the hub link and the LP links).
//
// A message is a 24-byte head (SldMsgHeader) followed by mLen body bytes; on
// the wire only the head and the used part of the body travel, back to back,
// with no separator. Everything is in host byte order with natural alignment;
// padding bytes belong to the records and travel with them (receivers ignore
// their content). Every enumerated field and every Boolean is 32 bits wide.
// Text fields are fixed arrays holding NUL-terminated text; an address text
// field is 46 bytes.
//
// In memory a whole message is SldMsg: the head followed by the union of all
// bodies (131352 bytes). The records are plain and trivially copyable; the
// stand-in distributor (tools/sld) uses the same header.
#ifndef SLDMSG_H
#define SLDMSG_H

#include <cstddef>
#include <cstring>

#include "BkType.h"
#include "UType.h"

// The 8-bit integer of the records (the same typedef as the configuration
// store's, so both headers may meet).
typedef uint8_t xui8;

// ---------------------------------------------------------------------------
// Constants

constexpr xui32 SLD_HEAD_LEN = 24;
constexpr xui32 SLD_MAX_SIP_MSG_LEN = 131072;  // SIP text of one In/OutSIPMsg
constexpr xui32 SLD_MAX_TBL_KEY = 10;          // keys of one CtrlTbl
constexpr xui32 SLD_MAX_ALLOW_IP = 32;         // addresses of one CtrlAllowIP
constexpr xui32 SLD_NAME_LEN = 64;
constexpr xui32 SLD_IP_LEN = 46;
constexpr xui32 SLD_KEY_LEN = 128;
constexpr xui32 SLD_MAX_SUBS_LEN = 128;
constexpr xui8 SLD_VER_NUM = 1;
constexpr xui8 SLD_PATCH_NUM = 2;
constexpr const char* SLD_MARK = "SldC2";

// Fixed parts of the bodies whose length depends on their content.
constexpr xui32 SLD_PRC_INFO_LEN = 76;
constexpr xui32 SLD_REG_LEN = 128;
constexpr xui32 SLD_CTRL_TBL_FIX = 12;
constexpr xui32 SLD_TBL_KEY_INFO_LEN = 260;
constexpr xui32 SLD_TBL_KEY_INFO_RES_LEN = 268;
constexpr xui32 SLD_CTRL_ALLOW_IP_FIX = 16;
constexpr xui32 SLD_IN_SIP_FIX = 256;
constexpr xui32 SLD_OUT_SIP_FIX = 116;

// ---------------------------------------------------------------------------
// Enumerations (32 bits on the wire; any value may arrive)

enum SldMsgType : xi32 {
  sldMsgTypePrcInfo = 1,
  sldMsgTypePrcInfoRes = 2,
  sldMsgTypeSetDomain = 3,
  sldMsgTypeSetDomainRes = 4,
  sldMsgTypeCtrlLocExtTp = 5,
  sldMsgTypeCtrlLocExtTpRes = 6,
  sldMsgTypeCtrlTbl = 7,
  sldMsgTypeCtrlTblRes = 8,
  sldMsgTypeCtrlAllowIP = 9,
  sldMsgTypeCtrlAllowIPRes = 10,
  sldMsgTypeCtrlExtTCPTp = 11,
  sldMsgTypeCtrlExtTCPTpRes = 12,
  sldMsgTypeCtrlThreshold = 13,
  sldMsgTypeCtrlThresholdRes = 14,
  sldMsgTypeGetExtTpStats = 15,
  sldMsgTypeGetExtTpStatsRes = 16,
  sldMsgTypeExtTCPStatus = 17,
  sldMsgTypeCongStatus = 18,
  sldMsgTypeInSIPMsg = 19,
  sldMsgTypeOutSIPMsg = 20,
  sldMsgTypeWatchdog = 21,
  sldMsgTypeReg = 22,
  sldMsgTypeDereg = 23,
  sldMsgTypeSetLdParams = 24,
  sldMsgTypeSetLdParamsRes = 25,
  sldMsgType_MAX = 26
};

enum SldPrcType : xi32 {
  sldPrcTypeSIPFS = 1,
  sldPrcTypeApp = 2,
  sldPrcTypeSIPLD = 3,
  sldPrcTypeERRHdler = 4,
  sldPrcType__MAX = 5
};

enum SldIMSEntityType : xi32 {
  sldIMSEntityICSCF = 1,
  sldIMSEntityPCSCF = 2,
  sldIMSEntitySCSCF = 3,
  sldIMSEntityBGCF = 4,
  sldIMSEntityNonIMS = 5,
  sldIMSEntitymVoIP = 6
};

enum SldTpProt : xi32 { sldTpProtUDP = 1, sldTpProtTCP = 2, sldTpProtTLS = 3 };

enum SldCtrlType : xi32 { sldCtrlTypeInsert = 0, sldCtrlTypeDelete = 1, sldCtrlTypeSearch = 2 };

// Texts of the enumerations: the enumerator's name, a fixed fallback
// ("UNKNOWN") for a value outside the enum. Constant texts.
const char* sldMsgType2Str(xi32 type);
const char* sldPrcType2Str(xi32 type);
const char* sldTpProt2Str(xi32 prot);

// ---------------------------------------------------------------------------
// Records

// A process on the link.
struct SldPrcAddr {
  xui8 mVC;    // virtual cluster id
  xui8 mInst;  // instance id
};

// A transport address.
struct SldTpAddr {
  xui16 mPort;
  char mIPAddr[SLD_IP_LEN];
};

struct SldMsgVersion {
  char mMark[6];  // "SldC2" and a NUL; never checked
  xui8 mVerNum;   // 1
  xui8 mPatch;    // 2
};

struct SldMsgHeader {
  SldMsgVersion mMsgVer;
  SldMsgType mMsgType;
  xui32 mLen;      // body bytes after the head
  xui32 mUserIdx;  // 0 from every sender of this system
  SldPrcAddr mSrc;
  SldPrcAddr mDest;
};

struct SldPrcInfo {
  SldPrcType mPrcType;
  SldIMSEntityType mIMSEntType;
  xui8 mHostID;
  char mBlkName[SLD_NAME_LEN];  // at body offset 9, unaligned
};
typedef SldPrcInfo SldPrcInfoRes;

struct SldSetDomain {
  SldIMSEntityType mIMSEntType;
  char mDomain[48];
};
typedef SldSetDomain SldSetDomainRes;

struct SldCtrlLocExtTp {
  Boolean mIsUE;
  Boolean mIsSigComp;
  Boolean mIsAcceptAll;
  SldIMSEntityType mIMSEntType;
  SldTpProt mProt;
  BkIPvMode mIPver;
  SldTpAddr mClose;
  SldTpAddr mListen;
};

struct SldCtrlLocExtTpRes {
  Boolean mResult;
  SldCtrlLocExtTp mInfo;
};

struct SldTblKeyInfo {
  Boolean mIsWCard;
  char mKey[SLD_KEY_LEN];
  char mVDN[SLD_KEY_LEN];
};

struct SldCtrlTbl {
  SldCtrlType mCtrlType;
  SldPrcAddr mSIPFS;  // the process that owns the keys
  xui32 mKeyNum;      // at most 10
  SldTblKeyInfo mKeyInfo[SLD_MAX_TBL_KEY];
};

struct SldTblKeyInfoRes {
  Boolean mResult;
  Boolean mIsWCard;
  SldPrcAddr mAlreadySIPFS;  // a process that already owns the key
  char mKey[SLD_KEY_LEN];
  char mVDN[SLD_KEY_LEN];
};

struct SldCtrlTblRes {
  SldCtrlType mCtrlType;
  SldPrcAddr mSIPFS;
  xui32 mKeyNum;
  SldTblKeyInfoRes mKeyInfoRes[SLD_MAX_TBL_KEY];
};

struct SldCtrlAllowIP {
  SldIMSEntityType mIMSEntType;
  Boolean mIsSet;
  xui32 mNum;  // at most 32
  BkIPvMode mIPver;
  char mIPAddr[SLD_MAX_ALLOW_IP][SLD_IP_LEN];
};

struct SldCtrlAllowIPRes {
  SldIMSEntityType mIMSEntType;
  Boolean mIsSet;
  xui32 mNum;
  Boolean mResult[SLD_MAX_ALLOW_IP];
  BkIPvMode mIPver;
  char mIPAddr[SLD_MAX_ALLOW_IP][SLD_IP_LEN];
};

struct SldCtrlExtTCPTp {
  Boolean mIsConnect;
  Boolean mIsUE;
  Boolean mIsSigComp;
  SldIMSEntityType mIMSEntType;
  BkIPvMode mIPver;
  SldTpAddr mSrc;
  SldTpAddr mDest;
};

struct SldCtrlExtTCPTpRes {
  Boolean mResult;
  SldCtrlExtTCPTp mInfo;
};

struct SldCtrlThreshold {
  xui32 mREGLimit;
  xui32 mInitREQLimit;
  xui32 mDuration;
  xui32 mCongOnset;
  xui32 mCongAbatement;
};

struct SldCtrlThresholdRes {
  Boolean mResult;
  SldCtrlThreshold mInfo;
};

struct SldGetExtTpStats {};

struct SldExtTpStats {
  unsigned char mMethod[16];
  xui32 mDiscardCnt;
};

struct SldExtTpStatsInfo {
  SldTpProt mProt;
  BkIPvMode mIPver;
  SldTpAddr mSrc;
  SldTpAddr mDest;
  xui32 mStatsNum;
  SldExtTpStats mStats[16];
};

struct SldGetExtTpStatsRes {
  Boolean mIsLast;  // further answers follow while uFalse
  xui32 mExtTpNum;
  SldExtTpStatsInfo mExtTp[10];
};

struct SldExtTCPStatus {
  Boolean mIsClient;
  Boolean mIsConnect;
  Boolean mIsUE;
  Boolean mIsSigComp;
  Boolean mIsDeleted;
  SldIMSEntityType mIMSEntType;
  BkIPvMode mIPver;
  SldTpAddr mSrc;
  SldTpAddr mDest;
};

struct SldTimeVal {
  xi64 mSec;
  xi64 mUSec;
};

struct SldCongStatus {
  Boolean mIsCongestion;
  Boolean mIsREGISTER;
  SldTimeVal mTime;
};

// A SIP message the distributor received from the network.
struct SldInSIPMsg {
  SldTpProt mProt;
  BkIPvMode mIPver;
  SldTpAddr mSrc;   // the sender in the network
  SldTpAddr mDest;  // where the distributor received it
  SldIMSEntityType mIMSEntType;
  Boolean mIsOrig;
  Boolean mIsExistXDI;
  Boolean mIsSigComp;
  Boolean mIsWCardMatch;
  char mVDN[SLD_KEY_LEN];
  xui32 mSIPMsgLen;
  char mSIPMsg[SLD_MAX_SIP_MSG_LEN];  // not NUL-terminated on the wire
};

// A SIP message to send to the network.
struct SldOutSIPMsg {
  SldTpProt mProt;
  BkIPvMode mIPver;
  SldTpAddr mSrc;   // local address to send from
  SldTpAddr mDest;  // destination
  Boolean mIsSigComp;
  xui8 mDSCP;
  xui32 mSIPMsgLen;  // at most 131072
  char mSIPMsg[SLD_MAX_SIP_MSG_LEN];
};

// "%s/%d": host and port of a UE address.
struct SldReg {
  char mSubs[SLD_MAX_SUBS_LEN];
};
typedef SldReg SldDereg;

struct SldSetLdParams {
  xui32 mTcpMinKeepTime;
};
typedef SldSetLdParams SldSetLdParamsRes;

struct SldMsg {
  SldMsgHeader mHead;
  union {
    SldPrcInfo mPrcInfo;
    SldPrcInfoRes mPrcInfoRes;
    SldSetDomain mSetDomain;
    SldSetDomainRes mSetDomainRes;
    SldCtrlLocExtTp mLocalExtTp;
    SldCtrlLocExtTpRes mLocalExtTpRes;
    SldCtrlTbl mCtrlTbl;
    SldCtrlTblRes mCtrlTblRes;
    SldCtrlAllowIP mCtrlAllowIP;
    SldCtrlAllowIPRes mCtrlAllowIPRes;
    SldCtrlExtTCPTp mCtrlExtTCPTp;
    SldCtrlExtTCPTpRes mCtrlExtTCPTpRes;
    SldCtrlThreshold mCtrlThreshold;
    SldCtrlThresholdRes mCtrlThresholdRes;
    SldGetExtTpStats mGetExtTpStats;
    SldGetExtTpStatsRes mGetExtTpStatsRes;
    SldExtTCPStatus mExtTCPStatus;
    SldCongStatus mCongStatus;
    SldInSIPMsg mInMsg;
    SldOutSIPMsg mOutMsg;
    SldReg mReg;
    SldDereg mDereg;
    SldSetLdParams mSetLdParams;
    SldSetLdParamsRes mSetLdParamsRes;
  } u;
};

// ---------------------------------------------------------------------------
// The layout is a wire ABI: every size and offset is fixed.

static_assert(sizeof(SldPrcAddr) == 2 && sizeof(SldTpAddr) == 48, "address records");
static_assert(offsetof(SldTpAddr, mIPAddr) == 2, "SldTpAddr");
static_assert(sizeof(SldMsgVersion) == 8, "SldMsgVersion");
static_assert(sizeof(SldMsgHeader) == 24, "SldMsgHeader");
static_assert(offsetof(SldMsgHeader, mMsgType) == 8 && offsetof(SldMsgHeader, mLen) == 12 &&
                  offsetof(SldMsgHeader, mUserIdx) == 16 && offsetof(SldMsgHeader, mSrc) == 20 &&
                  offsetof(SldMsgHeader, mDest) == 22,
              "SldMsgHeader offsets");
static_assert(sizeof(SldPrcInfo) == 76 && offsetof(SldPrcInfo, mHostID) == 8 &&
                  offsetof(SldPrcInfo, mBlkName) == 9,
              "SldPrcInfo");
static_assert(sizeof(SldSetDomain) == 52, "SldSetDomain");
static_assert(sizeof(SldCtrlLocExtTp) == 120 && offsetof(SldCtrlLocExtTp, mClose) == 24 &&
                  offsetof(SldCtrlLocExtTp, mListen) == 72,
              "SldCtrlLocExtTp");
static_assert(sizeof(SldCtrlLocExtTpRes) == 124, "SldCtrlLocExtTpRes");
static_assert(sizeof(SldTblKeyInfo) == 260 && offsetof(SldTblKeyInfo, mVDN) == 132, "SldTblKeyInfo");
static_assert(sizeof(SldCtrlTbl) == 2612 && offsetof(SldCtrlTbl, mSIPFS) == 4 &&
                  offsetof(SldCtrlTbl, mKeyNum) == 8 && offsetof(SldCtrlTbl, mKeyInfo) == 12,
              "SldCtrlTbl");
static_assert(sizeof(SldTblKeyInfoRes) == 268 && offsetof(SldTblKeyInfoRes, mAlreadySIPFS) == 8 &&
                  offsetof(SldTblKeyInfoRes, mKey) == 10 && offsetof(SldTblKeyInfoRes, mVDN) == 138,
              "SldTblKeyInfoRes");
static_assert(sizeof(SldCtrlTblRes) == 2692 && offsetof(SldCtrlTblRes, mKeyInfoRes) == 12, "SldCtrlTblRes");
static_assert(sizeof(SldCtrlAllowIP) == 1488 && offsetof(SldCtrlAllowIP, mIPAddr) == 16, "SldCtrlAllowIP");
static_assert(sizeof(SldCtrlAllowIPRes) == 1616 && offsetof(SldCtrlAllowIPRes, mIPver) == 140 &&
                  offsetof(SldCtrlAllowIPRes, mIPAddr) == 144,
              "SldCtrlAllowIPRes");
static_assert(sizeof(SldCtrlExtTCPTp) == 116 && offsetof(SldCtrlExtTCPTp, mSrc) == 20 &&
                  offsetof(SldCtrlExtTCPTp, mDest) == 68,
              "SldCtrlExtTCPTp");
static_assert(sizeof(SldCtrlExtTCPTpRes) == 120, "SldCtrlExtTCPTpRes");
static_assert(sizeof(SldCtrlThreshold) == 20 && sizeof(SldCtrlThresholdRes) == 24, "thresholds");
static_assert(sizeof(SldGetExtTpStats) == 1, "SldGetExtTpStats");
static_assert(sizeof(SldExtTpStats) == 20, "SldExtTpStats");
static_assert(sizeof(SldExtTpStatsInfo) == 428 && offsetof(SldExtTpStatsInfo, mStatsNum) == 104 &&
                  offsetof(SldExtTpStatsInfo, mStats) == 108,
              "SldExtTpStatsInfo");
static_assert(sizeof(SldGetExtTpStatsRes) == 4288 && offsetof(SldGetExtTpStatsRes, mExtTp) == 8,
              "SldGetExtTpStatsRes");
static_assert(sizeof(SldExtTCPStatus) == 124 && offsetof(SldExtTCPStatus, mSrc) == 28 &&
                  offsetof(SldExtTCPStatus, mDest) == 76,
              "SldExtTCPStatus");
static_assert(sizeof(SldCongStatus) == 24 && offsetof(SldCongStatus, mTime) == 8, "SldCongStatus");
static_assert(sizeof(SldInSIPMsg) == 131328 && offsetof(SldInSIPMsg, mDest) == 56 &&
                  offsetof(SldInSIPMsg, mIMSEntType) == 104 && offsetof(SldInSIPMsg, mVDN) == 124 &&
                  offsetof(SldInSIPMsg, mSIPMsgLen) == 252 && offsetof(SldInSIPMsg, mSIPMsg) == 256,
              "SldInSIPMsg");
static_assert(sizeof(SldOutSIPMsg) == 131188 && offsetof(SldOutSIPMsg, mIsSigComp) == 104 &&
                  offsetof(SldOutSIPMsg, mDSCP) == 108 && offsetof(SldOutSIPMsg, mSIPMsgLen) == 112 &&
                  offsetof(SldOutSIPMsg, mSIPMsg) == 116,
              "SldOutSIPMsg");
static_assert(sizeof(SldReg) == 128 && sizeof(SldSetLdParams) == 4, "SldReg, SldSetLdParams");
static_assert(sizeof(SldMsg::u) == 131328, "body union");
static_assert(sizeof(SldMsg) == 131352 && offsetof(SldMsg, u) == 24, "SldMsg");
static_assert(sizeof(BkIPvMode) == 4 && sizeof(SldMsgType) == 4, "enumerations are 32 bits");

// Largest body a receiver must take (the InSIPMsg record).
constexpr xui32 SLD_MAX_BODY_LEN = sizeof(SldInSIPMsg);

// ---------------------------------------------------------------------------
// Helpers of the format

// Writes mark "SldC2", version 1 and patch 2.
void sMkSldMsgVersion(SldMsgVersion* ver);
// uTrue when version is 1 and patch 2 (the 16-bit value 0x0201 at offset 6);
// the mark is not looked at.
Boolean sChkSldMsgVersion(const SldMsgVersion* ver);
// Head callback of the link's framing: the 32-bit body length at offset 12
// of a complete 24-byte head.
unsigned int sldcTCPHeadHandle(char* head);

// The 32 bits of a field of the wire as a plain number (a field typed as an
// enumeration may hold any value when it arrives).
template <class T>
inline xi32 sldRawInt(const T& field) {
  static_assert(sizeof(T) == 4, "32-bit field");
  xi32 v;
  memcpy(&v, &field, sizeof(v));
  return v;
}

#endif  // SLDMSG_H
