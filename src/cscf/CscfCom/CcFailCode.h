// The failure-code rows of the failure-code segment and the maps from
// Diameter results of the Rx and Cx interfaces to failure codes.
//
// The records are stored in shared memory exactly as laid out here
// (little-endian, padding as shown); every size and offset is pinned.
// Texts of 17 bytes hold at most 16 characters and a terminating zero, but
// a reader of the segment must not rely on the zero (compare within 17).
#ifndef CCFAILCODE_H
#define CCFAILCODE_H

#include <cstddef>

#include "CcSysParaRec.h"
#include "CscfComENUM.h"
#include "CscfComType.h"
#include "GenShmHash.h"
#include "GenShmUId.h"
#include "ScfgId.h"
#include "UType.h"

// One failure code (uid = C_FAIL_CODE).
struct R_CSCF_FAIL_CODE {
  xui8 VCID;
  B_failCode C_FAIL_CODE;
  B_q850Cause C_Q850_CAUSE;
  B_sipStatusCode C_SIP_STATUS_CODE;
  char C_ANNM_ID[17];  // key of R_CSCF_ANNM_CODE; empty: no announcement
};

// One Q.850 cause (uid = C_Q850_CAUSE).
struct R_CSCF_Q850_CAUSE {
  xui8 VCID;
  B_q850Cause C_Q850_CAUSE;
  B_failCode C_FAIL_CODE;
  B_sipStatusCode C_SIP_STATUS_CODE;
};

// One SIP status code (uid = C_SIP_STATUS_CODE).
struct R_CSCF_SIP_STATUS_CODE {
  xui8 VCID;
  B_sipStatusCode C_SIP_STATUS_CODE;
  B_failCode C_FAIL_CODE;
  B_q850Cause C_Q850_CAUSE;
};

// One announcement; the first 16 bytes of C_ANNM_ID are its hash key.
struct R_CSCF_ANNM_CODE {
  xui8 VCID;
  char C_ANNM_ID[17];
  B_annmLangType C_LANG_1;
  B_annmLangType C_LANG_2;
  xui32 C_ITERATION;
  xui32 C_INTERVAL;  // pause between two plays
  char C_MRF_ANNM_ID[17];  // the announcement's id at the media server
  char C_DESC_ANNM[17];
};

static_assert(sizeof(B_failCode) == 4 && sizeof(B_q850Cause) == 4 && sizeof(B_sipStatusCode) == 4 &&
                  sizeof(B_annmLangType) == 4,
              "the failure enumerations are 32-bit in shared memory");
static_assert(sizeof(R_CSCF_FAIL_CODE) == 36, "R_CSCF_FAIL_CODE size");
static_assert(offsetof(R_CSCF_FAIL_CODE, C_FAIL_CODE) == 4 && offsetof(R_CSCF_FAIL_CODE, C_Q850_CAUSE) == 8 &&
                  offsetof(R_CSCF_FAIL_CODE, C_SIP_STATUS_CODE) == 12 && offsetof(R_CSCF_FAIL_CODE, C_ANNM_ID) == 16,
              "R_CSCF_FAIL_CODE offsets");
static_assert(sizeof(R_CSCF_Q850_CAUSE) == 16, "R_CSCF_Q850_CAUSE size");
static_assert(offsetof(R_CSCF_Q850_CAUSE, C_Q850_CAUSE) == 4 && offsetof(R_CSCF_Q850_CAUSE, C_FAIL_CODE) == 8 &&
                  offsetof(R_CSCF_Q850_CAUSE, C_SIP_STATUS_CODE) == 12,
              "R_CSCF_Q850_CAUSE offsets");
static_assert(sizeof(R_CSCF_SIP_STATUS_CODE) == 16, "R_CSCF_SIP_STATUS_CODE size");
static_assert(offsetof(R_CSCF_SIP_STATUS_CODE, C_SIP_STATUS_CODE) == 4 &&
                  offsetof(R_CSCF_SIP_STATUS_CODE, C_FAIL_CODE) == 8 &&
                  offsetof(R_CSCF_SIP_STATUS_CODE, C_Q850_CAUSE) == 12,
              "R_CSCF_SIP_STATUS_CODE offsets");
static_assert(sizeof(R_CSCF_ANNM_CODE) == 72, "R_CSCF_ANNM_CODE size");
static_assert(offsetof(R_CSCF_ANNM_CODE, C_ANNM_ID) == 1 && offsetof(R_CSCF_ANNM_CODE, C_LANG_1) == 20 &&
                  offsetof(R_CSCF_ANNM_CODE, C_LANG_2) == 24 && offsetof(R_CSCF_ANNM_CODE, C_ITERATION) == 28 &&
                  offsetof(R_CSCF_ANNM_CODE, C_INTERVAL) == 32 && offsetof(R_CSCF_ANNM_CODE, C_MRF_ANNM_ID) == 36 &&
                  offsetof(R_CSCF_ANNM_CODE, C_DESC_ANNM) == 53,
              "R_CSCF_ANNM_CODE offsets");

// ---------------------------------------------------------------------------
// Table instances of the failure-code segment, one part per virtual cluster.
// A row's uid is the code itself, so row u of an id table is the row of
// code u; the announcement table is keyed by the first 16 bytes of
// C_ANNM_ID. The part objects' dumps show the sizes such objects have in the
// provisioning process (the sizes of CcSysParaRec.h).
constexpr xui32 CC_FAIL_CODE_MAX = 300;
constexpr xui32 CC_Q850_CAUSE_MAX = 150;
constexpr xui32 CC_SIP_STATUS_CODE_MAX = 700;
constexpr xui32 CC_ANNM_KEY_LEN = 16;
constexpr xui32 CC_ANNM_BUCKETS = 100;  // made into 101, the next prime
constexpr xui32 CC_ANNM_PER_BUCKET = 5;

GEN_SHM_UID_DECLARE_PART(R_CSCF_FAIL_CODEShmUId, R_CSCF_FAIL_CODE, CC_UID_PART_PRINT_SIZE);
GEN_SHM_UID_DECLARE_PART(R_CSCF_Q850_CAUSEShmUId, R_CSCF_Q850_CAUSE, CC_UID_PART_PRINT_SIZE);
GEN_SHM_UID_DECLARE_PART(R_CSCF_SIP_STATUS_CODEShmUId, R_CSCF_SIP_STATUS_CODE, CC_UID_PART_PRINT_SIZE);
GEN_SHM_HASH_DECLARE_PART(R_CSCF_ANNM_CODEShmHash, R_CSCF_ANNM_CODE, CC_HASH_PART_PRINT_SIZE);

// Elements: used flag, record at 4, user index; rows on the 8-byte grid.
// The announcement entry: used flag, chain link, key offset, key size,
// record at 20, own index at 92, user index at 96, then 16 key bytes.
static_assert(sizeof(R_CSCF_FAIL_CODEShmUId_2_Ele) == 44 && sizeof(R_CSCF_Q850_CAUSEShmUId_2_Ele) == 24 &&
                  sizeof(R_CSCF_SIP_STATUS_CODEShmUId_2_Ele) == 24,
              "failure-table elements");
static_assert(offsetof(R_CSCF_FAIL_CODEShmUId_2_Ele, mBase) == 4 &&
                  offsetof(R_CSCF_FAIL_CODEShmUId_2_Ele, mUserIdx) == 40 &&
                  offsetof(R_CSCF_Q850_CAUSEShmUId_2_Ele, mUserIdx) == 20 &&
                  offsetof(R_CSCF_SIP_STATUS_CODEShmUId_2_Ele, mUserIdx) == 20,
              "failure-table element fields");
static_assert(R_CSCF_FAIL_CODEShmUId_2_::kRowSize == 48 && R_CSCF_Q850_CAUSEShmUId_2_::kRowSize == 24 &&
                  R_CSCF_SIP_STATUS_CODEShmUId_2_::kRowSize == 24,
              "failure-table rows");
static_assert(sizeof(R_CSCF_ANNM_CODEShmHash_2_Entry) == 104, "announcement entry");
static_assert(offsetof(R_CSCF_ANNM_CODEShmHash_2_Entry, mObj) == 20 &&
                  offsetof(R_CSCF_ANNM_CODEShmHash_2_Entry, mID) == 92 &&
                  offsetof(R_CSCF_ANNM_CODEShmHash_2_Entry, mUserIdx) == 96,
              "announcement entry fields");

// The failure code of an Rx result; FC_interworking_unspecified when no
// row names it. Constant maps: callable from anywhere.
B_failCode ccRxFailCode2FailCode(CscfRxResultCode code);
// The failure code of a Cx result; FC_interworking_unspecified when no row
// names it.
B_failCode ccCxFailCode2FailCode(CscfFailCode code);

#endif  // CCFAILCODE_H
