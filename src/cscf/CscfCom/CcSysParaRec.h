// The eight records of the system-parameter segment, the two hash keys, and
// the table instances that hold them.
//
// These records lie in a segment that a process outside this system (the
// configuration-data process) builds: their sizes and field offsets are a
// binary contract and are pinned below. Common rules: the first field,
// VCID, is the virtual cluster of the row; texts are NUL-terminated arrays
// of N bytes holding at most N - 1 characters, but a row written by another
// process may lack the terminator, so readers bound every print and compare
// by the field size; enumeration and Boolean fields are 32 bits.
//
// Id tables address a row directly by its key field (uid = key, 0 up to
// capacity - 1); hash tables by a zero-filled key record whose bytes are
// compared over the whole length, padding included.
#ifndef CCSYSPARAREC_H
#define CCSYSPARAREC_H

#include <cstddef>

#include "CscfComENUM.h"
#include "GenShmHash.h"
#include "GenShmUId.h"
#include "ScfgId.h"
#include "UType.h"

// The database side of the six provisioned tables (TBL_SysParam.cpp): every
// one of these records carries the same operations on the table of its own
// name. Members only: no data, nothing virtual, so the layouts below hold.
// The conditions are printf formats of the caller's SQL (no format
// attribute: the empty condition "" is the usual call).
enum XdiRtn : int;
#define CC_TBL_SYS_PARAM_OPS                                                             \
  XdiRtn mCreateTable();                                                                 \
  XdiRtn mDropTable();                                                                   \
  XdiRtn mInsert();                                                                      \
  XdiRtn mUpdate(const char* whereCond, ...);                                            \
  XdiRtn mDelete(const char* whereCond, ...);                                            \
  XdiRtn mSelect(const char* whereCond, ...);                                            \
  XdiRtn mSelectNext();                                                                  \
  XdiRtn mCreateIndex(const char* connName, const char* indexName, Boolean unique, int type, \
                      const char* columns);                                              \
  XdiRtn mDropIndex(const char* connName, const char* indexName);                        \
  void mSetZero();                                                                       \
  void mSetHostVarZero();                                                                \
  void mSetDefaultVal() {}

// One system-information value; key C_SYSTEMINFO_TYPE (0..49).
struct R_CSCF_SYSTEM_INFO {
  xui8 VCID;
  B_systemInfoType C_SYSTEMINFO_TYPE;
  char C_VALUE[41];
  char C_DESCR[65];
  CC_TBL_SYS_PARAM_OPS
};

// One timer; key C_TIMER_ID (0..49).
struct R_CSCF_TIMER_INFO {
  xui8 VCID;
  B_TimerType C_TIMER_ID;
  B_TimerUnit C_VALUE_TYPE;
  xui32 C_VALUE;
  xui32 C_MIN_VALUE;
  xui32 C_MAX_VALUE;
  xui32 C_DEF_VALUE;
  char C_DESCR[65];
  CC_TBL_SYS_PARAM_OPS
};

// One authentication-name pair; key C_AUTH_IDX (0..19).
struct R_CSCF_AUTH_DATA {
  xui8 VCID;
  xui32 C_AUTH_IDX;
  char C_SIP_AUTH[33];
  char C_DIA_AUTH[33];
  CC_TBL_SYS_PARAM_OPS
};

// One home domain; hash key T_homeDomainKey.
struct R_CSCF_HOME_DOMAIN {
  xui8 VCID;
  char C_DOMAIN[65];
  xui32 C_DEF_AUTH_TYPE;
  xui16 C_DOMAIN_SHM_IDX;
  char C_DESCR[65];
  CC_TBL_SYS_PARAM_OPS
};

// The signalling identity of one CSCF role; key C_SYS_TYPE (0..4).
struct R_CSCF_LD_INFO {
  xui8 VCID;
  B_sysType C_SYS_TYPE;
  B_ipVer C_IP_VER;
  char C_SYSTEM_DOMAIN[65];
  char C_IP[65];
  xui32 C_PORT;
  xui32 C_TERM_PORT;
  xui32 C_SIGCOMP_PORT;
  xui32 C_IPSEC_PORT;
  char C_IP_V6[65];
  Boolean C_IP_MODE;
  char C_SYSTEM_DOMAIN_V6[65];
};

// One Diameter peer; hash key T_diaPeerKey.
struct R_CSCF_DIA_PEER {
  xui8 VCID;
  B_sysType C_SYS_TYPE;
  char C_IDENTITY[65];
  char C_REALM[65];
  B_diaPeerType C_PEER_TYPE;
  Boolean C_IS_DEFAULT_ROUTING;
  char C_IP[65];
  xui32 C_PORT;
  B_ipVer C_IP_VER;
  B_diaProtoType C_PROTOCOL;
  B_diaPeerState C_STATUS;
  Boolean C_IS_DACT_BY_USER;
  xui32 C_DWR_RETRY_NUM;
  xui32 C_TR_TIME;
  HssAvpType C_AVPSELECT;
  Boolean C_USE_RESTORATION;
  xui32 C_RESERVE1;
  xui32 C_RESERVE2;
};

// The provisioned overload configuration of one host; key C_HOST_ID (0..49).
struct R_CSCF_OVLD_CONF {
  xui8 VCID;
  xui16 C_HOST_ID;
  B_ovldMth C_METHOD;
  xui32 C_MAN_CPS;
  xui32 C_MAN_RPS;
  xui32 C_MAN_CPU_MIN;
  xui32 C_MAN_CPU_MAJ;
  xui32 C_MAN_CPU_CRI;
  xui32 C_MAN_GAP_MIN;
  xui32 C_MAN_GAP_MAJ;
  xui32 C_MAN_GAP_CRI;
  char C_DESCR[65];
  CC_TBL_SYS_PARAM_OPS
};

// One numbering plan; key C_NUMPLAN_IDX (0..9).
struct R_CSCF_NUM_PLAN {
  xui8 VCID;
  xui32 C_NUMPLAN_IDX;
  B_numPlanType C_REQURI_NUM_TYPE;
  B_numPlanType C_TO_HDR_NUM_TYPE;
  char C_COUNTRY_CODE[11];
  char C_TOLL_ACCESS_CODE[11];
  char C_INTL_ACCESS_CODE[11];
  char C_VIDEO_ACCESS_CODE[11];
  CC_TBL_SYS_PARAM_OPS
};

// Home-domain key: the domain text zero-filled behind it (a 64-character
// text fills the field without terminator) and the domain id.
struct T_homeDomainKey {
  char mDomain[64];
  xui16 mDomainShmIdx;
};

// Diameter-peer key: the identity zero-filled behind it and the role.
struct T_diaPeerKey {
  char mIdentity[64];
  xui32 mSysType;
};

// Fills a zero-filled key from a record (texts cut to the key field).
void ccMakeHomeDomainKey(const R_CSCF_HOME_DOMAIN* rec, T_homeDomainKey* key);
void ccMakeDiaPeerKey(const R_CSCF_DIA_PEER* rec, T_diaPeerKey* key);
// The same from a caller's identity text (NUL-terminated, cut to 64 bytes).
void ccMakeDiaPeerKey(const char* identity, B_sysType sysType, T_diaPeerKey* key);

// ---------------------------------------------------------------------------
// The layout contract.
#define CC_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f " offset")
static_assert(sizeof(B_systemInfoType) == 4 && sizeof(B_ipVer) == 4 && sizeof(Boolean) == 4, "32-bit enums");
CC_AT(R_CSCF_SYSTEM_INFO, C_SYSTEMINFO_TYPE, 4);
CC_AT(R_CSCF_SYSTEM_INFO, C_VALUE, 8);
CC_AT(R_CSCF_SYSTEM_INFO, C_DESCR, 49);
static_assert(sizeof(R_CSCF_SYSTEM_INFO) == 116, "R_CSCF_SYSTEM_INFO is 116 bytes");
CC_AT(R_CSCF_TIMER_INFO, C_VALUE_TYPE, 8);
CC_AT(R_CSCF_TIMER_INFO, C_VALUE, 12);
CC_AT(R_CSCF_TIMER_INFO, C_DEF_VALUE, 24);
CC_AT(R_CSCF_TIMER_INFO, C_DESCR, 28);
static_assert(sizeof(R_CSCF_TIMER_INFO) == 96, "R_CSCF_TIMER_INFO is 96 bytes");
CC_AT(R_CSCF_AUTH_DATA, C_AUTH_IDX, 4);
CC_AT(R_CSCF_AUTH_DATA, C_SIP_AUTH, 8);
CC_AT(R_CSCF_AUTH_DATA, C_DIA_AUTH, 41);
static_assert(sizeof(R_CSCF_AUTH_DATA) == 76, "R_CSCF_AUTH_DATA is 76 bytes");
CC_AT(R_CSCF_HOME_DOMAIN, C_DOMAIN, 1);
CC_AT(R_CSCF_HOME_DOMAIN, C_DEF_AUTH_TYPE, 68);
CC_AT(R_CSCF_HOME_DOMAIN, C_DOMAIN_SHM_IDX, 72);
CC_AT(R_CSCF_HOME_DOMAIN, C_DESCR, 74);
static_assert(sizeof(R_CSCF_HOME_DOMAIN) == 140, "R_CSCF_HOME_DOMAIN is 140 bytes");
CC_AT(R_CSCF_LD_INFO, C_SYS_TYPE, 4);
CC_AT(R_CSCF_LD_INFO, C_IP_VER, 8);
CC_AT(R_CSCF_LD_INFO, C_SYSTEM_DOMAIN, 12);
CC_AT(R_CSCF_LD_INFO, C_IP, 77);
CC_AT(R_CSCF_LD_INFO, C_PORT, 144);
CC_AT(R_CSCF_LD_INFO, C_TERM_PORT, 148);
CC_AT(R_CSCF_LD_INFO, C_SIGCOMP_PORT, 152);
CC_AT(R_CSCF_LD_INFO, C_IPSEC_PORT, 156);
CC_AT(R_CSCF_LD_INFO, C_IP_V6, 160);
CC_AT(R_CSCF_LD_INFO, C_IP_MODE, 228);
CC_AT(R_CSCF_LD_INFO, C_SYSTEM_DOMAIN_V6, 232);
static_assert(sizeof(R_CSCF_LD_INFO) == 300, "R_CSCF_LD_INFO is 300 bytes");
CC_AT(R_CSCF_DIA_PEER, C_SYS_TYPE, 4);
CC_AT(R_CSCF_DIA_PEER, C_IDENTITY, 8);
CC_AT(R_CSCF_DIA_PEER, C_REALM, 73);
CC_AT(R_CSCF_DIA_PEER, C_PEER_TYPE, 140);
CC_AT(R_CSCF_DIA_PEER, C_IS_DEFAULT_ROUTING, 144);
CC_AT(R_CSCF_DIA_PEER, C_IP, 148);
CC_AT(R_CSCF_DIA_PEER, C_PORT, 216);
CC_AT(R_CSCF_DIA_PEER, C_IP_VER, 220);
CC_AT(R_CSCF_DIA_PEER, C_PROTOCOL, 224);
CC_AT(R_CSCF_DIA_PEER, C_STATUS, 228);
CC_AT(R_CSCF_DIA_PEER, C_IS_DACT_BY_USER, 232);
CC_AT(R_CSCF_DIA_PEER, C_DWR_RETRY_NUM, 236);
CC_AT(R_CSCF_DIA_PEER, C_TR_TIME, 240);
CC_AT(R_CSCF_DIA_PEER, C_AVPSELECT, 244);
CC_AT(R_CSCF_DIA_PEER, C_USE_RESTORATION, 248);
CC_AT(R_CSCF_DIA_PEER, C_RESERVE1, 252);
CC_AT(R_CSCF_DIA_PEER, C_RESERVE2, 256);
static_assert(sizeof(R_CSCF_DIA_PEER) == 260, "R_CSCF_DIA_PEER is 260 bytes");
CC_AT(R_CSCF_OVLD_CONF, C_HOST_ID, 2);
CC_AT(R_CSCF_OVLD_CONF, C_METHOD, 4);
CC_AT(R_CSCF_OVLD_CONF, C_MAN_CPS, 8);
CC_AT(R_CSCF_OVLD_CONF, C_MAN_GAP_CRI, 36);
CC_AT(R_CSCF_OVLD_CONF, C_DESCR, 40);
static_assert(sizeof(R_CSCF_OVLD_CONF) == 108, "R_CSCF_OVLD_CONF is 108 bytes");
CC_AT(R_CSCF_NUM_PLAN, C_NUMPLAN_IDX, 4);
CC_AT(R_CSCF_NUM_PLAN, C_REQURI_NUM_TYPE, 8);
CC_AT(R_CSCF_NUM_PLAN, C_TO_HDR_NUM_TYPE, 12);
CC_AT(R_CSCF_NUM_PLAN, C_COUNTRY_CODE, 16);
CC_AT(R_CSCF_NUM_PLAN, C_TOLL_ACCESS_CODE, 27);
CC_AT(R_CSCF_NUM_PLAN, C_INTL_ACCESS_CODE, 38);
CC_AT(R_CSCF_NUM_PLAN, C_VIDEO_ACCESS_CODE, 49);
static_assert(sizeof(R_CSCF_NUM_PLAN) == 60, "R_CSCF_NUM_PLAN is 60 bytes");
CC_AT(T_homeDomainKey, mDomainShmIdx, 64);
static_assert(sizeof(T_homeDomainKey) == 66, "T_homeDomainKey is 66 bytes");
CC_AT(T_diaPeerKey, mSysType, 64);
static_assert(sizeof(T_diaPeerKey) == 68, "T_diaPeerKey is 68 bytes");

// ---------------------------------------------------------------------------
// Table instances. The part objects' dumps show the size such an object has
// in the configuration-data process: 72 bytes (id tables), 80 (hash tables).
constexpr size_t CC_UID_PART_PRINT_SIZE = 72;
constexpr size_t CC_HASH_PART_PRINT_SIZE = 80;

GEN_SHM_UID_DECLARE_PART(R_CSCF_SYSTEM_INFOShmUId, R_CSCF_SYSTEM_INFO, CC_UID_PART_PRINT_SIZE);
GEN_SHM_UID_DECLARE_PART(R_CSCF_TIMER_INFOShmUId, R_CSCF_TIMER_INFO, CC_UID_PART_PRINT_SIZE);
GEN_SHM_UID_DECLARE_PART(R_CSCF_AUTH_DATAShmUId, R_CSCF_AUTH_DATA, CC_UID_PART_PRINT_SIZE);
GEN_SHM_UID_DECLARE_PART(R_CSCF_LD_INFOShmUId, R_CSCF_LD_INFO, CC_UID_PART_PRINT_SIZE);
GEN_SHM_UID_DECLARE_PART(R_CSCF_OVLD_CONFShmUId, R_CSCF_OVLD_CONF, CC_UID_PART_PRINT_SIZE);
GEN_SHM_UID_DECLARE_PART(R_CSCF_NUM_PLANShmUId, R_CSCF_NUM_PLAN, CC_UID_PART_PRINT_SIZE);
GEN_SHM_HASH_DECLARE_PART(R_CSCF_HOME_DOMAINShmHash, R_CSCF_HOME_DOMAIN, CC_HASH_PART_PRINT_SIZE);
GEN_SHM_HASH_DECLARE_PART(R_CSCF_DIA_PEERShmHash, R_CSCF_DIA_PEER, CC_HASH_PART_PRINT_SIZE);

// Element and entry sizes of the format: the record 4 bytes into its element
// (id tables: used flag, record, user index), at 20 in its entry (hash
// tables: used flag, chain link, key offset, key size, record, own index,
// user index).
static_assert(sizeof(R_CSCF_SYSTEM_INFOShmUId_2_Ele) == 124, "element 124");
static_assert(sizeof(R_CSCF_TIMER_INFOShmUId_2_Ele) == 104, "element 104");
static_assert(sizeof(R_CSCF_AUTH_DATAShmUId_2_Ele) == 84, "element 84");
static_assert(sizeof(R_CSCF_LD_INFOShmUId_2_Ele) == 308, "element 308");
static_assert(sizeof(R_CSCF_OVLD_CONFShmUId_2_Ele) == 116, "element 116");
static_assert(sizeof(R_CSCF_NUM_PLANShmUId_2_Ele) == 68, "element 68");
static_assert(offsetof(R_CSCF_LD_INFOShmUId_2_Ele, mBase) == 4, "record 4 bytes into the element");
static_assert(offsetof(R_CSCF_LD_INFOShmUId_2_Ele, mUserIdx) == 304, "user index after the record");
static_assert(R_CSCF_SYSTEM_INFOShmUId_2_::kRowSize == 128 && R_CSCF_TIMER_INFOShmUId_2_::kRowSize == 104 &&
                  R_CSCF_AUTH_DATAShmUId_2_::kRowSize == 88 && R_CSCF_LD_INFOShmUId_2_::kRowSize == 312 &&
                  R_CSCF_OVLD_CONFShmUId_2_::kRowSize == 120 && R_CSCF_NUM_PLANShmUId_2_::kRowSize == 72,
              "rows on the 8-byte grid");
static_assert(sizeof(R_CSCF_HOME_DOMAINShmHash_2_Entry) == 168, "entry 168");
static_assert(sizeof(R_CSCF_DIA_PEERShmHash_2_Entry) == 288, "entry 288");
CC_AT(R_CSCF_HOME_DOMAINShmHash_2_Entry, mObj, 20);
CC_AT(R_CSCF_HOME_DOMAINShmHash_2_Entry, mID, 160);
CC_AT(R_CSCF_HOME_DOMAINShmHash_2_Entry, mUserIdx, 164);
CC_AT(R_CSCF_DIA_PEERShmHash_2_Entry, mObj, 20);
CC_AT(R_CSCF_DIA_PEERShmHash_2_Entry, mID, 280);
CC_AT(R_CSCF_DIA_PEERShmHash_2_Entry, mUserIdx, 284);
#undef CC_AT

#endif  // CCSYSPARAREC_H
