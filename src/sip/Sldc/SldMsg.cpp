// Texts and helpers of the load-distributor link format.
#include "SldMsg.h"

namespace {

// This table is indexed by message type; entry 0 is the text for every out-of-range value.
const char* const kMsgTypeNames[sldMsgType_MAX] = {
    "UNKNOWN",
    "sldMsgTypePrcInfo",
    "sldMsgTypePrcInfoRes",
    "sldMsgTypeSetDomain",
    "sldMsgTypeSetDomainRes",
    "sldMsgTypeCtrlLocExtTp",
    "sldMsgTypeCtrlLocExtTpRes",
    "sldMsgTypeCtrlTbl",
    "sldMsgTypeCtrlTblRes",
    "sldMsgTypeCtrlAllowIP",
    "sldMsgTypeCtrlAllowIPRes",
    "sldMsgTypeCtrlExtTCPTp",
    "sldMsgTypeCtrlExtTCPTpRes",
    "sldMsgTypeCtrlThreshold",
    "sldMsgTypeCtrlThresholdRes",
    "sldMsgTypeGetExtTpStats",
    "sldMsgTypeGetExtTpStatsRes",
    "sldMsgTypeExtTCPStatus",
    "sldMsgTypeCongStatus",
    "sldMsgTypeInSIPMsg",
    "sldMsgTypeOutSIPMsg",
    "sldMsgTypeWatchdog",
    "sldMsgTypeReg",
    "sldMsgTypeDereg",
    "sldMsgTypeSetLdParams",
    "sldMsgTypeSetLdParamsRes",
};

const char* const kPrcTypeNames[sldPrcType__MAX] = {
    "UNKNOWN", "sldPrcTypeSIPFS", "sldPrcTypeApp", "sldPrcTypeSIPLD", "sldPrcTypeERRHdler",
};

const char* const kTpProtNames[] = {"UNKNOWN", "sldTpProtUDP", "sldTpProtTCP", "sldTpProtTLS"};

}  // namespace

// Type 0, negative types and types of sldMsgType_MAX or more all give "UNKNOWN".
const char* sldMsgType2Str(xi32 type) {
  return type > 0 && type < sldMsgType_MAX ? kMsgTypeNames[type] : kMsgTypeNames[0];
}

const char* sldPrcType2Str(xi32 type) {
  return type > 0 && type < sldPrcType__MAX ? kPrcTypeNames[type] : kPrcTypeNames[0];
}

// Entry 0 answers any protocol outside sldTpProtUDP to sldTpProtTLS.
const char* sldTpProt2Str(xi32 prot) {
  return prot >= sldTpProtUDP && prot <= sldTpProtTLS ? kTpProtNames[prot] : kTpProtNames[0];
}

void sMkSldMsgVersion(SldMsgVersion* ver) {
  // The 6 bytes are the five characters plus the terminating NUL.
  memcpy(ver->mMark, "SldC2", 6);
  ver->mVerNum = SLD_VER_NUM;
  ver->mPatch = SLD_PATCH_NUM;
}

Boolean sChkSldMsgVersion(const SldMsgVersion* ver) {
  // mMark is not compared; only the version and patch numbers must both equal this build's.
  return ver->mVerNum == SLD_VER_NUM && ver->mPatch == SLD_PATCH_NUM ? uTrue : uFalse;
}

unsigned int sldcTCPHeadHandle(char* head) {
  xui32 len;
  // memcpy reads the length at its offset in the raw header, so the buffer needs no alignment; the
  // value is taken in host byte order as stored.
  memcpy(&len, head + offsetof(SldMsgHeader, mLen), sizeof(len));
  return len;
}
