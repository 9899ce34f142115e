// Enumerations shared by the CSCF roles: the keys and value domains of the
// system-parameter records (CcSysParaRec.h) and the data-handler result
// codes of the IP helpers, with the texts of the seven enumerations the
// system prints.
//
// Every enumeration is 32 bits wide: the records keep their fields in
// shared memory at fixed offsets. The text functions give the enumerator's
// name exactly as written here, and the empty text (never NULL) for a value
// outside the enumeration. They return constant texts and may be called
// from any context.
#ifndef CSCFCOMENUM_H
#define CSCFCOMENUM_H

#include "UType.h"

// System-information keys (R_CSCF_SYSTEM_INFO.C_SYSTEMINFO_TYPE).
enum B_systemInfoType {
  systemInfoType_none = 0,
  systemInfoType_defHomeDomain = 1,
  systemInfoType_type1Ioi = 2,
  systemInfoType_type2Ioi = 3,
  systemInfoType_type3Ioi = 4,
  systemInfoType_networkId = 5,
  systemInfoType_countryCode = 6,
  systemInfoType_sipOverTcp = 7,
  systemInfoType_udpMaxSize = 8,
  systemInfoType_chkIoi = 9,
  systemInfoType_chkNetworkId = 10,
  systemInfoType_chkRoamingDomain = 11,
  systemInfoType_authReRegi = 12,
  systemInfoType_useQos = 13,
  systemInfoType_chkIncDomain = 14,
  systemInfoType_chkSharedIfc = 15,
  systemInfoType_useSlf = 16,
  systemInfoType_useIcscfEnum = 17,
  systemInfoType_tcpConnKeepTime = 18,
  systemInfoType_useSigComp = 19,
  systemInfoType_annm_prefix = 20,
  systemInfoType_useIpsec = 21,
  systemInfoType_forkingMethod = 22,
  systemInfoType_useFeaturePreference = 23,
  systemInfoType_dscpQosClass = 24,
  systemInfoType_callRelByNeOOS = 25,
  systemInfoType_callRelByLongCall = 26,
  systemInfoType_useRestoration = 27,
  systemInfoType_useIPAssociation = 28,
  systemInfoType_use100Reinvite = 29,
  systemInfoType_sipNumberAuthItems = 30,
  systemInfoType_suppRtcp = 31,
  systemInfoType_rxDraUsed = 32,
  systemInfoType_cxDraUsed = 33,
  systemInfoType_useGruu = 34,
  systemInfoType_useTempGruu = 35,
  systemInfoType_gruuEncryptKey = 36,
  systemInfoType_useAlg = 37,
  systemInfoType_useRegQos = 38,
  systemInfoType_reserved16 = 39,
  systemInfoType_max = 40
};

// Timers (R_CSCF_TIMER_INFO.C_TIMER_ID).
enum B_TimerType {
  timerType_none = 0,
  timerType_noResponse = 1,
  timerType_alerting = 2,
  timerType_noAnswer = 3,
  timerType_MIN_SE = 4,
  timerType_regiExpire = 5,
  timerType_subsExpire = 6,
  timerType_longDurationCall = 7,
  timerType_dnsCacheRefresh = 8,
  timerType_longDurationAutoRel = 9,
  timerType_t1 = 10,
  timerType_t2 = 11,
  timerType_t4 = 12,
  timerType_sipEntityKeepAlive = 13,
  timerType_seqForkingIntv = 14,
  timerType_max = 15
};

// Unit of a timer row's numbers.
enum B_TimerUnit {
  timerUnit_none = 0,
  timerUnit_sec = 1,
  timerUnit_min = 2,
  timerUnit_hour = 3,
  timerUnit_msec = 4,
  timerUnit_max = 5
};

// The part of the system parameters that changed (7 and 10 name parts the
// segment does not hold).
enum B_sysParaType {
  sysParaType_none = 0,
  sysParaType_systemInfo = 1,
  sysParaType_timerInfo = 2,
  sysParaType_authData = 3,
  sysParaType_ldInfo = 4,
  sysParaType_homeDomain = 5,
  sysParaType_diaPeer = 6,
  sysParaType_pcrfList = 7,
  sysParaType_ovldConf = 8,
  sysParaType_numPlan = 9,
  sysParaType_peerPfx = 10,
  sysParaType_all = 11,
  sysParaType_max = 12
};

// The CSCF role.
enum B_sysType {
  SysType_none = 0,
  SysType_pcscf = 1,
  SysType_icscf = 2,
  SysType_scscf = 3,
  SysType_bgcf = 4,
  SysType_max = 5
};

// IP version (IPv6 is 1, IPv4 is 2).
enum B_ipVer { ipVer_none = 0, ipVer_v6 = 1, ipVer_v4 = 2, ipVer_max = 3 };

// Kind of Diameter peer (there is no value 4).
enum B_diaPeerType {
  diaPeerType_none = 0,
  diaPeerType_HSS = 1,
  diaPeerType_SLF = 2,
  diaPeerType_CDF = 3,
  diaPeerType_PCRF = 5,
  diaPeerType_DRA = 6,
  diaPeerType_max = 7
};

enum B_diaProtoType { diaProtoType_none = 0, diaProtoType_SCTP = 1, diaProtoType_TCP = 2, diaProtoType_max = 3 };

enum B_diaPeerState {
  diaPeerState_none = 0,
  diaPeerState_init = 1,
  diaPeerState_closing = 2,
  diaPeerState_closed = 3,
  diaPeerState_waitConnAck = 4,
  diaPeerState_waitCEA = 5,
  diaPeerState_open = 6,
  diaPeerState_max = 7
};

// AVP dialect of an HSS peer.
enum HssAvpType {
  HSSAvpType_none = 0,
  COMMON_AVP = 1,
  KT_AVP = 2,
  KTF_AVP = 3,
  OTHERS_AVP = 4,
  HSSAvpType_max = 5
};

enum B_ovldMth { ovldMth_AUTO = 0, ovldMth_MANUAL = 1, ovldMth_Max = 2 };

enum B_numPlanType { numPlanType_none = 0, numPlanType_localNum = 1, numPlanType_max = 2 };

// Data-handler result codes, numbered from 0 in this order. The IP helpers
// (CcUtil.h) give only dhErrCause_OK, dhErrCause_INPUT_PARAMETER_ERROR and
// dhErrCause_INVALID_IP_VERSION.
enum B_dhErrCause {
  dhErrCause_OK,
  dhErrCause_INPUT_PARAMETER_ERROR,
  dhErrCause_CSM_EXECUTION_FAIL,
  dhErrCause_CSM_TRANSACTION_ERROR,
  dhErrCause_DB_SELECT_FAIL,
  dhErrCause_DB_UPDATE_FAIL,
  dhErrCause_DB_DELETE_FAIL,
  dhErrCause_DB_INSERT_FAIL,
  dhErrCause_SHM_ERROR,
  dhErrCause_SHM_SELECT_FAIL,
  dhErrCause_SHM_UPDATE_FAIL,
  dhErrCause_SHM_DELETE_FAIL,
  dhErrCause_SHM_INSERT_FAIL,
  dhErrCause_NOT_EXIST_DATA,
  dhErrCause_ALREADY_EXIST_DATA,
  dhErrCause_CMD_INTERNAL_ERROR,
  dhErrCause_INVALID_SYSPARAM_VALUE_TYPE,
  dhErrCause_INVALID_TIMER_VALUE_RANGE,
  dhErrCause_INVALID_TIMER_RANGE,
  dhErrCause_NOT_EXIST_DEF_AUTHTYPE,
  dhErrCause_DO_NOT_MATCH_AUTHDATA,
  dhErrCause_NOT_EXIST_ANNM_ID,
  dhErrCause_REQ_OVLD_ERROR,
  dhErrCause_CHARGING_CANCEL_ERROR,
  dhErrCause_SET_CTFINFO_FAIL,
  dhErrCause_REQ_SET_LD_THRES_ERR,
  dhErrCause_RES_SET_LD_THRES_ERR,
  dhErrCause_DEL_PEER_ERR_ACT,
  dhErrCause_DEL_PEER_ERR_PRI_BIND,
  dhErrCause_DEL_PEER_ERR_SEC_BIND,
  dhErrCause_BIND_PEER_ERR_PRI_ALDY_BIND,
  dhErrCause_UNBIND_PEER_DIFFERENT_INFO,
  dhErrCause_SEND_FAIL_TO_DFS,
  dhErrCause_NOT_EXIST_SUBS_DATA,
  dhErrCause_SYSTEM_BLK_ERROR,
  dhErrCause_IPC_SEND_FAIL,
  dhErrCause_TRANSACTION_TIME_OUT,
  dhErrCause_NOT_EXIST_PRID,
  dhErrCause_PRID_TOO_MUCH,
  dhErrCause_INVALID_QUERY_TYPE,
  dhErrCause_DNS_REFRESH_FAIL,
  dhErrCause_NOT_EXIST_DOMAIN_IDX,
  dhErrCause_NOT_EXIST_NNSEQ_IDX,
  dhErrCause_NOT_EXIST_TSEQ_IDX,
  dhErrCause_PFX_RTG_LIST_DOUBLE,
  dhErrCause_RANGE_OVER_MAX_DOMAIN_IDX,
  dhErrCause_RANGE_OVER_MAX_DOMAIN_NAME,
  dhErrCause_EXIST_SAME_DOMAIN_NAME,
  dhErrCause_NOT_EXIST_MCN_IDX,
  dhErrCause_MCN_IS_EQUIPPED_IN_DOMAIN,
  dhErrCause_INVALID_CALL_ALW_CNT,
  dhErrCause_DOMAIN_IS_EQUIPPED_IN_NNSEQ,
  dhErrCause_DOMAIN_IS_EQUIPPED_IN_EMG,
  dhErrCause_DOMAIN_IS_EQUIPPED_IN_PFX,
  dhErrCause_RANGE_OVER_NNSEQ_IDX,
  dhErrCause_ALREADY_EXIST_NNSEQ_MEMB,
  dhErrCause_NNSEQ_IS_EQUIPPED_IN_TSEQ,
  dhErrCause_DOMAIN_IS_INBOUND,
  dhErrCause_RANGE_OVER_TSEQ_IDX,
  dhErrCause_ALREADY_EXIST_TSEQ_MEMB,
  dhErrCause_INVALID_DATE,
  dhErrCause_INVALID_START_TIME_END_TIME,
  dhErrCause_INVALID_CAPA_LIST,
  dhErrCause_INVALID_IP_RANGE,
  dhErrCause_MAX_NMI_CONTROL_NUMBER,
  dhErrCause_RANGE_OVER_ACC_ETR,
  dhErrCause_RANGE_OVER_ARC_RS,
  dhErrCause_INVALID_IP_VERSION,
  dhErrCause_max
};
static_assert(dhErrCause_INVALID_IP_VERSION == 67 && dhErrCause_max == 68, "data-handler result codes");

// Enumerator names; "" outside the enumeration.
const char* cscfSystemInfoType2Str(int v);
const char* cscfTimerType2Str(int v);
const char* cscfTimerUnit2Str(int v);
const char* cscfSysParaType2Str(int v);
const char* cscfSysType2Str(int v);
const char* cscfIpVer2Str(int v);
const char* cscfDiaPeerType2Str(int v);

// The enumerator of a name, for readers of provisioning texts: uTrue with
// *v set when `name` is one of the enumeration's names (its _max included).
// Exact comparison. For each of the twelve enumerations by its type name
// ("B_sysType", "HssAvpType", ...); uFalse for an unknown enumeration.
Boolean cscfEnumFromStr(const char* enumName, const char* name, int* v);

#endif  // CSCFCOMENUM_H
