/*
 * Converts the CSCF enumerations between their numbers and their enumerator names, using twelve
 * constant tables of value and name rows, one table per enumeration. The seven value-to-name
 * functions all go through sName, which scans one table linearly, skips the closing bound row and
 * gives the empty text when no row matches. cscfEnumFromStr goes the other way: it finds the table
 * whose type name equals enumName, then the row whose name equals name, and it includes the bound
 * row. The tables repeat the header's numbers by hand, so a value added to an enumeration in
 * CscfComENUM.h needs a row here as well, with the bound row kept last in its table.
 */
#include "CscfComENUM.h"

#include <cstring>

namespace {

// One row: the number of an enumerator and its name, spelled exactly as the enumerator is written
// in the header.
struct EnumName {
  int mValue;
  const char* mName;
};

// One enumeration: the type name that cscfEnumFromStr matches, its rows and how many rows there
// are. kTables fills mCount with sizeof, so the count follows the array when rows are added.
struct EnumTable {
  const char* mType;
  const EnumName* mNames;
  size_t mCount;
};

const EnumName ksystemInfoType[] = {
    {0, "systemInfoType_none"},
    {1, "systemInfoType_defHomeDomain"},
    {2, "systemInfoType_type1Ioi"},
    {3, "systemInfoType_type2Ioi"},
    {4, "systemInfoType_type3Ioi"},
    {5, "systemInfoType_networkId"},
    {6, "systemInfoType_countryCode"},
    {7, "systemInfoType_sipOverTcp"},
    {8, "systemInfoType_udpMaxSize"},
    {9, "systemInfoType_chkIoi"},
    {10, "systemInfoType_chkNetworkId"},
    {11, "systemInfoType_chkRoamingDomain"},
    {12, "systemInfoType_authReRegi"},
    {13, "systemInfoType_useQos"},
    {14, "systemInfoType_chkIncDomain"},
    {15, "systemInfoType_chkSharedIfc"},
    {16, "systemInfoType_useSlf"},
    {17, "systemInfoType_useIcscfEnum"},
    {18, "systemInfoType_tcpConnKeepTime"},
    {19, "systemInfoType_useSigComp"},
    {20, "systemInfoType_annm_prefix"},
    {21, "systemInfoType_useIpsec"},
    {22, "systemInfoType_forkingMethod"},
    {23, "systemInfoType_useFeaturePreference"},
    {24, "systemInfoType_dscpQosClass"},
    {25, "systemInfoType_callRelByNeOOS"},
    {26, "systemInfoType_callRelByLongCall"},
    {27, "systemInfoType_useRestoration"},
    {28, "systemInfoType_useIPAssociation"},
    {29, "systemInfoType_use100Reinvite"},
    {30, "systemInfoType_sipNumberAuthItems"},
    {31, "systemInfoType_suppRtcp"},
    {32, "systemInfoType_rxDraUsed"},
    {33, "systemInfoType_cxDraUsed"},
    {34, "systemInfoType_useGruu"},
    {35, "systemInfoType_useTempGruu"},
    {36, "systemInfoType_gruuEncryptKey"},
    {37, "systemInfoType_useAlg"},
    {38, "systemInfoType_useRegQos"},
    {39, "systemInfoType_reserved16"},
    {40, "systemInfoType_max"},
};

const EnumName kTimerType[] = {
    {0, "timerType_none"},
    {1, "timerType_noResponse"},
    {2, "timerType_alerting"},
    {3, "timerType_noAnswer"},
    {4, "timerType_MIN_SE"},
    {5, "timerType_regiExpire"},
    {6, "timerType_subsExpire"},
    {7, "timerType_longDurationCall"},
    {8, "timerType_dnsCacheRefresh"},
    {9, "timerType_longDurationAutoRel"},
    {10, "timerType_t1"},
    {11, "timerType_t2"},
    {12, "timerType_t4"},
    {13, "timerType_sipEntityKeepAlive"},
    {14, "timerType_seqForkingIntv"},
    {15, "timerType_max"},
};

const EnumName kTimerUnit[] = {
    {0, "timerUnit_none"},
    {1, "timerUnit_sec"},
    {2, "timerUnit_min"},
    {3, "timerUnit_hour"},
    {4, "timerUnit_msec"},
    {5, "timerUnit_max"},
};

const EnumName ksysParaType[] = {
    {0, "sysParaType_none"},
    {1, "sysParaType_systemInfo"},
    {2, "sysParaType_timerInfo"},
    {3, "sysParaType_authData"},
    {4, "sysParaType_ldInfo"},
    {5, "sysParaType_homeDomain"},
    {6, "sysParaType_diaPeer"},
    {7, "sysParaType_pcrfList"},
    {8, "sysParaType_ovldConf"},
    {9, "sysParaType_numPlan"},
    {10, "sysParaType_peerPfx"},
    {11, "sysParaType_all"},
    {12, "sysParaType_max"},
};

const EnumName ksysType[] = {
    {0, "SysType_none"},
    {1, "SysType_pcscf"},
    {2, "SysType_icscf"},
    {3, "SysType_scscf"},
    {4, "SysType_bgcf"},
    {5, "SysType_max"},
};

const EnumName kipVer[] = {
    {0, "ipVer_none"},
    {1, "ipVer_v6"},
    {2, "ipVer_v4"},
    {3, "ipVer_max"},
};

// There is no row for 4, matching the gap in B_diaPeerType, so 4 has no name in either direction.
const EnumName kdiaPeerType[] = {
    {0, "diaPeerType_none"},
    {1, "diaPeerType_HSS"},
    {2, "diaPeerType_SLF"},
    {3, "diaPeerType_CDF"},
    {5, "diaPeerType_PCRF"},
    {6, "diaPeerType_DRA"},
    {7, "diaPeerType_max"},
};

const EnumName kdiaProtoType[] = {
    {0, "diaProtoType_none"},
    {1, "diaProtoType_SCTP"},
    {2, "diaProtoType_TCP"},
    {3, "diaProtoType_max"},
};

const EnumName kdiaPeerState[] = {
    {0, "diaPeerState_none"},
    {1, "diaPeerState_init"},
    {2, "diaPeerState_closing"},
    {3, "diaPeerState_closed"},
    {4, "diaPeerState_waitConnAck"},
    {5, "diaPeerState_waitCEA"},
    {6, "diaPeerState_open"},
    {7, "diaPeerState_max"},
};

const EnumName kHssAvpType[] = {
    {0, "HSSAvpType_none"},
    {1, "COMMON_AVP"},
    {2, "KT_AVP"},
    {3, "KTF_AVP"},
    {4, "OTHERS_AVP"},
    {5, "HSSAvpType_max"},
};

// The table starts at ovldMth_AUTO = 0 and has no none row. The bound is spelled ovldMth_Max, and
// cscfEnumFromStr accepts only that exact spelling.
const EnumName kovldMth[] = {
    {0, "ovldMth_AUTO"},
    {1, "ovldMth_MANUAL"},
    {2, "ovldMth_Max"},
};

const EnumName knumPlanType[] = {
    {0, "numPlanType_none"},
    {1, "numPlanType_localNum"},
    {2, "numPlanType_max"},
};

// Type names are compared with strcmp, so they must match exactly; "HssAvpType", for example, has
// no B_ prefix. No two rows may share a type name, because the first table that matches ends the
// search.
const EnumTable kTables[] = {
    {"B_systemInfoType", ksystemInfoType, sizeof(ksystemInfoType) / sizeof(ksystemInfoType[0])},
    {"B_TimerType", kTimerType, sizeof(kTimerType) / sizeof(kTimerType[0])},
    {"B_TimerUnit", kTimerUnit, sizeof(kTimerUnit) / sizeof(kTimerUnit[0])},
    {"B_sysParaType", ksysParaType, sizeof(ksysParaType) / sizeof(ksysParaType[0])},
    {"B_sysType", ksysType, sizeof(ksysType) / sizeof(ksysType[0])},
    {"B_ipVer", kipVer, sizeof(kipVer) / sizeof(kipVer[0])},
    {"B_diaPeerType", kdiaPeerType, sizeof(kdiaPeerType) / sizeof(kdiaPeerType[0])},
    {"B_diaProtoType", kdiaProtoType, sizeof(kdiaProtoType) / sizeof(kdiaProtoType[0])},
    {"B_diaPeerState", kdiaPeerState, sizeof(kdiaPeerState) / sizeof(kdiaPeerState[0])},
    {"HssAvpType", kHssAvpType, sizeof(kHssAvpType) / sizeof(kHssAvpType[0])},
    {"B_ovldMth", kovldMth, sizeof(kovldMth) / sizeof(kovldMth[0])},
    {"B_numPlanType", knumPlanType, sizeof(knumPlanType) / sizeof(knumPlanType[0])},
};

// The name of v, leaving out the bound (_max) that closes each enumeration.
template <size_t N>
const char* sName(const EnumName (&names)[N], int v) {
  // The test i + 1 < N stops before the last row, the bound. For kipVer (N = 4), values 0, 1 and 2
  // give names, while 3 gives the empty text, as does any value with no row, such as -1.
  for (size_t i = 0; i + 1 < N; ++i)
    if (names[i].mValue == v) return names[i].mName;
  return "";
}

}  // namespace

// Only seven of the twelve tables have a value-to-name function. The other five can be reached
// only through cscfEnumFromStr.
const char* cscfSystemInfoType2Str(int v) { return sName(ksystemInfoType, v); }
const char* cscfTimerType2Str(int v) { return sName(kTimerType, v); }
const char* cscfTimerUnit2Str(int v) { return sName(kTimerUnit, v); }
const char* cscfSysParaType2Str(int v) { return sName(ksysParaType, v); }
const char* cscfSysType2Str(int v) { return sName(ksysType, v); }
const char* cscfIpVer2Str(int v) { return sName(kipVer, v); }
const char* cscfDiaPeerType2Str(int v) { return sName(kdiaPeerType, v); }

Boolean cscfEnumFromStr(const char* enumName, const char* name, int* v) {
  // Any null argument fails before *v is touched.
  if (enumName == nullptr || name == nullptr || v == nullptr) return uFalse;
  for (const EnumTable& t : kTables) {
    if (strcmp(t.mType, enumName) != 0) continue;
    for (size_t i = 0; i < t.mCount; ++i) {
      // This is an exact, case-sensitive match over every row, the bound included: ("B_ipVer",
      // "ipVer_max") sets *v to 3.
      if (strcmp(t.mNames[i].mName, name) == 0) {
        *v = t.mNames[i].mValue;
        return uTrue;
      }
    }
    // The first table with the right type name ends the search, so a name missing from that table
    // fails with *v unchanged.
    return uFalse;
  }
  return uFalse;
}
