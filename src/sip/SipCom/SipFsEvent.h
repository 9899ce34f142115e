// Parse trees of the Event, Subscription-State, Date and Reason values
// (SipMsgParser, PDUs 13 to 16). Shapes as in SipFsTree.h; the generic
// parameter FS_GenPrm is the one of the address headers.
#ifndef SIPFSEVENT_H
#define SIPFSEVENT_H

#include <cstddef>

#include "SipFsAddr.h"
#include "SipFsTree.h"

// ---------------------------------------------------------------------------
// PDU 13: event package, templates after ".", then ";" parameters.

SIP_FS_LIST_NODE(FS_EventTemplateList, char*);  // one token without dot each
struct FS_EventType {
  uint8_t bit_mask;      // 0x80 mEventTemplateList
  char* mEventPackage;   // the part before the first "."
  FS_EventTemplateList mEventTemplateList;
};
constexpr uint8_t FS_EventType_mEventTemplateList_present = 0x80;

struct FS_EventParam {
  xui16 choice;  // 1 mGenPrm, 2 mId
  union {
    FS_GenPrm mGenPrm;
    char* mId;  // value of "id" (the name in lower case only)
  } u;
};
constexpr xui16 FS_EventParam_mGenPrm_chosen = 1;
constexpr xui16 FS_EventParam_mId_chosen = 2;
SIP_FS_LIST_NODE(FS_EventParamList, FS_EventParam);

struct FS_EventValue {
  uint8_t bit_mask;  // 0x80 mEventParamList
  FS_EventType mEventType;
  FS_EventParamList mEventParamList;
};
constexpr uint8_t FS_EventValue_mEventParamList_present = 0x80;

// ---------------------------------------------------------------------------
// PDU 14: subscription state and its parameters.

enum FS_BasicSubStateVal : xui32 {
  FS_BasicSSVal_active = 0,
  FS_BasicSSVal_pending = 1,
  FS_BasicSSVal_terminated = 2
};
struct FS_SubStateVal {
  xui16 choice;  // 1 mBasicSubStateVal, 2 mOtherSubStateVal
  union {
    FS_BasicSubStateVal mBasicSubStateVal;
    char* mOtherSubStateVal;  // any other state token
  } u;
};
constexpr xui16 FS_SubStateVal_mBasicSubStateVal_chosen = 1;
constexpr xui16 FS_SubStateVal_mOtherSubStateVal_chosen = 2;

enum FS_BasicSubStateReason : xui32 {
  FS_BasicSSRsn_deactivated = 0,
  FS_BasicSSRsn_probation = 1,
  FS_BasicSSRsn_rejected = 2,
  FS_BasicSSRsn_timeout = 3,
  FS_BasicSSRsn_giveup = 4,
  FS_BasicSSRsn_noresource = 5
};
struct FS_SubStateReason {
  xui16 choice;  // 1 mBasicSubStateReason, 2 mOtherSubStateReason
  union {
    FS_BasicSubStateReason mBasicSubStateReason;
    char* mOtherSubStateReason;  // any other reason token
  } u;
};
constexpr xui16 FS_SubStateReason_mBasicSubStateReason_chosen = 1;
constexpr xui16 FS_SubStateReason_mOtherSubStateReason_chosen = 2;

struct FS_SubStatePrm {
  xui16 choice;
  union {
    FS_SubStateReason mSubStateReason;  // 1
    xui32 mSubStateExpires;             // 2
    xui32 mSubStateRetryAfter;          // 3
    FS_GenPrm mGenPrm;                  // 4 any other parameter
  } u;
};
constexpr xui16 FS_SubStatePrm_mSubStateReason_chosen = 1;
constexpr xui16 FS_SubStatePrm_mSubStateExpires_chosen = 2;
constexpr xui16 FS_SubStatePrm_mSubStateRetryAfter_chosen = 3;
constexpr xui16 FS_SubStatePrm_mGenPrm_chosen = 4;
SIP_FS_LIST_NODE(FS_SubStatePrmList, FS_SubStatePrm);

struct FS_SubStateValue {
  uint8_t bit_mask;  // 0x80 mSubStatePrmList
  FS_SubStateVal mSubStateVal;
  FS_SubStatePrmList mSubStatePrmList;
};
constexpr uint8_t FS_SubStateValue_mSubStatePrmList_present = 0x80;

// ---------------------------------------------------------------------------
// PDU 16: protocol, then ";" parameters.

enum FS_BasicRsnProt : xui32 { FS_BasicRsnProt_SIP = 0, FS_BasicRsnProt_Q850 = 1 };
struct FS_ReasonProtocol {
  xui16 choice;  // 1 mBasicRsnProt, 2 mOtherRsnProt
  union {
    FS_BasicRsnProt mBasicRsnProt;
    char* mOtherRsnProt;  // any other protocol token
  } u;
};
constexpr xui16 FS_ReasonProtocol_mBasicRsnProt_chosen = 1;
constexpr xui16 FS_ReasonProtocol_mOtherRsnProt_chosen = 2;

// The bytes between the quotes of "text" as written (at most 256, no NUL).
typedef FS_QStr FS_ReasonText;
struct FS_ReasonPrm {
  xui16 choice;
  union {
    xui32 mProtocolCause;        // 1 cause
    FS_ReasonText mReasonText;   // 2 text
    FS_GenPrm mGenPrm;           // 3 any other parameter
  } u;
};
constexpr xui16 FS_ReasonPrm_mProtocolCause_chosen = 1;
constexpr xui16 FS_ReasonPrm_mReasonText_chosen = 2;
constexpr xui16 FS_ReasonPrm_mGenPrm_chosen = 3;
SIP_FS_LIST_NODE(FS_ReasonPrmList, FS_ReasonPrm);

struct FS_ReasonValue {
  uint8_t bit_mask;  // 0x80 mReasonPrmList
  FS_ReasonProtocol mReasonProtocol;
  FS_ReasonPrmList mReasonPrmList;
};
constexpr uint8_t FS_ReasonValue_mReasonPrmList_present = 0x80;

// ---------------------------------------------------------------------------
// PDU 15: the fixed date form of RFC 1123 ("Sun, 06 Nov 1994 08:49:37 GMT").

enum FS_wkday : xui32 {
  FS_Wkday_MON = 0,
  FS_Wkday_TUE = 1,
  FS_Wkday_WED = 2,
  FS_Wkday_THU = 3,
  FS_Wkday_FRI = 4,
  FS_Wkday_SAT = 5,
  FS_Wkday_SUN = 6
};
enum FS_month : xui32 {
  FS_Month_JAN = 0,
  FS_Month_FEB = 1,
  FS_Month_MAR = 2,
  FS_Month_APR = 3,
  FS_Month_MAY = 4,
  FS_Month_JUN = 5,
  FS_Month_JUL = 6,
  FS_Month_AUG = 7,
  FS_Month_SEP = 8,
  FS_Month_OCT = 9,
  FS_Month_NOV = 10,
  FS_Month_DEC = 11
};
struct FS_date1 {
  xui32 mDay;  // two digits as read (no range check)
  FS_month mMonth;
  xui32 mYear;  // four digits as read
};
struct FS_time {
  xui32 mOClock;  // the hour
  xui32 mMinute;
  xui32 mSecond;
};
struct FS_DateValue {
  FS_wkday mWkDay;  // not checked against the date
  FS_date1 mDate;
  FS_time mTime;
};

// Pointer cells at multiples of 8 (see SipFsTree.h).
#define SIP_FS_CELL8(T, m) \
  static_assert(alignof(T) == 8 && offsetof(T, m) % 8 == 0, #T "." #m " is a pointer cell at a multiple of 8")
SIP_FS_CELL8(FS_EventValue, mEventType.mEventPackage);
SIP_FS_CELL8(FS_EventValue, mEventType.mEventTemplateList);
SIP_FS_CELL8(FS_EventValue, mEventParamList);
SIP_FS_CELL8(FS_EventTemplateList_, value);
SIP_FS_CELL8(FS_EventParamList_, value.u.mId);
SIP_FS_CELL8(FS_EventParamList_, value.u.mGenPrm);
SIP_FS_CELL8(FS_SubStateValue, mSubStateVal.u.mOtherSubStateVal);
SIP_FS_CELL8(FS_SubStateValue, mSubStatePrmList);
SIP_FS_CELL8(FS_SubStatePrmList_, value.u.mSubStateReason.u.mOtherSubStateReason);
SIP_FS_CELL8(FS_SubStatePrmList_, value.u.mGenPrm);
SIP_FS_CELL8(FS_ReasonValue, mReasonProtocol.u.mOtherRsnProt);
SIP_FS_CELL8(FS_ReasonValue, mReasonPrmList);
SIP_FS_CELL8(FS_ReasonPrmList_, value.u.mGenPrm);
#undef SIP_FS_CELL8

#endif  // SIPFSEVENT_H
