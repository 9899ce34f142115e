// Texts of the OAM agent's enumerations and results.
#include <cstdio>

#include "OaUtil.h"

// Defined once here for every OAM utility file. Callers must copy a returned text before the next
// call overwrites it.
char oaUtilTmpStr[OA_UTIL_TMP_STR_SIZE];
char oaUtilTmpStr2[OA_UTIL_TMP_STR2_SIZE];

namespace {

// Each value without a name overwrites the same buffer, so two Unknown texts cannot be held at
// once, and an address text in that buffer is lost too.
const char* sUnknown(int value) {
  snprintf(oaUtilTmpStr, sizeof(oaUtilTmpStr), "Unknown(%d)", value);
  return oaUtilTmpStr;
}

// Name of value `v` in a table indexed from `first`; null slots are gaps.
template <size_t N>
const char* sName(const char* const (&names)[N], int first, int v) {
  // The first test bounds the index from below, the second from above, and the third skips gaps.
  // For kXmlType, 7 hits a null slot and 14 is past the fourteen entries, so both give Unknown; 3
  // gives oaMsgXmlTypeTrcJobReg.
  if (v < first || v - first >= static_cast<int>(N) || names[v - first] == nullptr) return sUnknown(v);
  return names[v - first];
}

// Each table is indexed by the enumerator's value minus the base its function passes, so the order
// of entries must follow the enumeration.
const char* const kMsgType[] = {"oaMsgTypeAlRegister", "oaMsgTypeAlUnregister", "oaMsgTypeAlService",
                                "oaMsgTypeRequest",    "oaMsgTypeResponse",     "oaMsgTypeNotify",
                                "oaMsgTypeIfRegister", "oaMsgTypeOammStatus"};
// 256 to 264; the codes above 264 have no text.
const char* const kOaRtnFail[] = {"oaRtnFail",         "oaRtnUnknown",      "oaRtnNotExist",
                                  "oaRtnAlreadyExist", "oaRtnInvalidParm",  "oaRtnInvalidState",
                                  "oaRtnAllocErr",     "oaRtnFreeErr",      "oaRtnNotEnoughtMemory"};
const char* const kBkRtn[] = {"bkRtn_SUCCESS",  "bkRtn_BADARG",  "bkRtn_BADVAL", "bkRtn_RLIMIT",
                              "bkRtn_BADSTATE", "bkRtn_ESYSTEM", "bkRtn_NOAPP",  "bkRtn_NOTALLOC"};
const char* const kShmRtn[] = {"shmRtn_Success", "shmRtn_Fail"};
const char* const kSvcSt[] = {"oaMsgBdSvcOut", "oaMsgBdSvcIn"};
const char* const kBdRet[] = {"oaMsgBdRetSuccess", "oaMsgBdRetFail"};
const char* const kOammSt[] = {"OaMsgBdOammStAvailable", "OaMsgBdOammStUnavailable"};
const char* const kIfEvent[] = {"oaIfEventInit", "oaIfEventDisconnected", "oaIfEventConnected"};
const char* const kIfType[] = {"oaIfTypeIpc", "oaIfTypeTcp", "oaIfTypeIpc_Tcp", "oaIfTypeTcp_Ipc"};
// Here index 0 is Disconnected and 1 is Init, unlike the order of kIfEvent.
const char* const kIfStatus[] = {"oaIfStatusDisconnected", "oaIfStatusInit", "oaIfStatusConnected"};
// 1, 2, 7 and 14 have no text.
const char* const kXmlType[] = {"oaMsgXmlTypeEvtRpt",
                                nullptr,
                                nullptr,
                                "oaMsgXmlTypeTrcJobReg",
                                "oaMsgXmlTypeTrcJobUnreg",
                                "oaMsgXmlTypeTrcCallNotify",
                                "oaMsgXmlTypeTrcProtocolNotify",
                                nullptr,
                                "oaMsgXmlTypeTstCall",
                                "oaMsgXmlTypeTstCallpath",
                                "oaMsgXmlTypeTstEntity",
                                "oaMsgXmlTypeMsr",
                                "oaMsgXmlTypeRsc",
                                "oaMsgXmlTypeCfg"};
const char* const kAlMod[] = {"oaModIdAlEvt", "oaModIdAlTrc",   "oaModIdAlTst",
                              "oaModIdAlCfg", "oaModIdAlRscmt", "oaModIdAlMsrmt"};
const char* const kAmMod[] = {"oaModIdAmApp", "oaModIdAmEvt",   "oaModIdAmTrc",  "oaModIdAmTst",
                              "oaModIdAmCfg", "oaModIdAmRscmt", "oaModIdAmMsrmt"};
const char* const kTcpState[] = {"bkCTCPStateINIT",  "bkCTCPStateCONNECTED", "bkCTCPStateLISTEN",
                                 "bkCTCPStateCLOSE", "bkCTCPStateABORT",     "bkCTCPStateCANCEL",
                                 "bkCTCPStateOVERFLOW", "bkCTCPStateFDMAX",  "bkCTCPStateRSVD",
                                 "bkCTCPStateBADDATA"};

}  // namespace

const char* oaUtilMsgType2Str(OaMsgType type) { return sName(kMsgType, 0, type); }

const char* oaUtilOaRtn2Str(OaRtn rtn) {
  if (rtn == oaRtnSuccess) return "oaRtnSuccess";
  // Success lies outside the failure table and is answered first. The rest index from oaRtnFail,
  // so with oaRtnFail at 256, 260 gives oaRtnInvalidParm and 265 gives Unknown(265).
  return sName(kOaRtnFail, oaRtnFail, rtn);
}

const char* oaUtilBkRtn2Str(int rtn) { return sName(kBkRtn, 0, rtn); }
const char* oaUtilShmRtn2Str(int rtn) { return sName(kShmRtn, 0, rtn); }
const char* oaUtilSvcSt2Str(OaMsgBdSvc svc) { return sName(kSvcSt, 0, svc); }
const char* oaUtilMsgBdRet2Str(OaMsgBdRet ret) { return sName(kBdRet, 0, ret); }
const char* oaUtilOammSt2Str(OaMsgBdOammSt st) { return sName(kOammSt, 0, st); }
const char* oaUtilOaIfEvent2Str(OaIfEvent event) { return sName(kIfEvent, 0, event); }
const char* oaUtilOaIfType2Str(OaIfType type) { return sName(kIfType, 0, type); }
const char* oaUtilOaIfStatus2Str(OaIfStatus status) { return sName(kIfStatus, 0, status); }
const char* oaUtilXmlType2Str(OaMsgXmlType type) { return sName(kXmlType, 0, type); }
const char* oaUtilTCPState2Str(int state) { return sName(kTcpState, 0, state); }

// Module ids form three groups: the two single ids OMIF and If, the AL range read from kAlMod, and
// the AM range read from kAmMod.
const char* oaUtilModId2Str(OaModId modId) {
  switch (modId) {
    case oaModIdOmif:
      return "oaModIdOmif";
    case oaModIdIf:
      return "oaModIdIf";
    default:
      break;
  }
  // Both bounds are tested here, so the index stays inside kAlMod as long as it has one entry per
  // id from oaModIdAlEvt to oaModIdAlMsrmt.
  if (modId >= oaModIdAlEvt && modId <= oaModIdAlMsrmt) return kAlMod[modId - oaModIdAlEvt];
  // Every other value goes through sName, so ids below oaModIdAmApp or past the AM table come back
  // as Unknown(%d).
  return sName(kAmMod, oaModIdAmApp, modId);
}
