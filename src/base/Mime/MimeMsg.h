// MIME part-header grammar (MimeMsg, tag Mime): the header block at the start
// of one body part of a multipart body, decoded into a MimePartHeader record.
//
// One PDU: 0 MimePartHeader (record, whole-input rule off: the decode ends
// after the empty line that closes the block; the used length tells where the
// part's body starts). Five fields are known by name and typed; every other
// line, and every known line whose value does not match its rule, goes to the
// extension list with its raw value.
//
// Matching is ordered and never backtracks into a matched alternative:
//   - "Content-Type" and "Content-Transfer-Encoding" match only in exactly
//     that case; "Content-Description", "Content-Disposition" and
//     "Content-Length" in any case;
//   - keywords (media types, encodings, disposition types, handling values)
//     match as prefixes in any case, the byte after them is not examined:
//     "7bitx" matches 7bit, then the line fails and becomes an extension;
//   - a known field is committed only when its rule matched the whole line;
//     a second line of a field already stored records error 32, logs
//     "ERROR: AP_SET_OPTIONAL_DUP <member>" (CRIT) and goes to the extension
//     list; the first line's values stay;
//   - Content-Length: up to 10 digits, 10 digits compared as text with
//     "4294967295"; above that error 25 and the line goes to the extensions;
//   - a quoted string holds at most 80 octets;
//   - a generic disposition parameter value is tried as quoted string (at
//     DQUOTE), host (at a letter, digit, "-" or "["), then token: a single
//     label is a token, not a host name.
//
// Every copy and list node comes from the part's arena with a pointer record;
// with 128 slots, 42 extension headers decode and the 43rd fails with 20.
#ifndef MIMEMSG_H
#define MIMEMSG_H

#include <cstdint>

#include "ApGlb.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Enumerations (keywords matched in any case).
enum MimeBasicMType : xui32 {
  MimeBasicMType_text = 0,
  MimeBasicMType_image = 1,
  MimeBasicMType_audio = 2,
  MimeBasicMType_video = 3,
  MimeBasicMType_application = 4,
  MimeBasicMType_message = 5,
  MimeBasicMType_multipart = 6
};
enum MimeBasicEncoding : xui32 {
  MimeBasicEncoding_7bit = 0,
  MimeBasicEncoding_8bit = 1,
  MimeBasicEncoding_binary = 2,
  MimeBasicEncoding_quoted_printbale = 3,  // "quoted-printable"
  MimeBasicEncoding_base64 = 4
};
enum MimeBasicDispType : xui32 {
  MimeBasicDispType_render = 0,
  MimeBasicDispType_session = 1,
  MimeBasicDispType_icon = 2,
  MimeBasicDispType_alert = 3,
  MimeBasicDispType_early_session = 4
};
enum MimeBasicHandling : xui32 { MimeBasicHandling_optional = 0, MimeBasicHandling_required = 1 };

static_assert(sizeof(MimeBasicMType) == 4 && sizeof(MimeBasicEncoding) == 4 &&
                  sizeof(MimeBasicDispType) == 4 && sizeof(MimeBasicHandling) == 4,
              "enumerations are 32 bits");

// Most octets of a quoted string.
constexpr xui16 MIME_QSTR_MAX = 80;

// ---------------------------------------------------------------------------
// Records.

// Quoted string: the octets between the quotes (quoted pairs as written).
struct MimeQStr {
  xui16 length;
  uint8_t value[MIME_QSTR_MAX];
};
// Raw octets in the arena, no NUL.
struct MimeText {
  xui16 length;
  uint8_t* value;
};
struct MimePayload {
  xui16 length;
  uint8_t* value;
};

struct MimeMType {
  xui16 choice;  // 1 mBasicMType, 2 mOtherMType
  union {
    MimeBasicMType mBasicMType;
    char* mOtherMType;
  } u;
};
constexpr xui16 MimeMType_mBasicMType_chosen = 1;
constexpr xui16 MimeMType_mOtherMType_chosen = 2;

struct MimeMPrm {
  char* mMAttribute;
  xui16 choice;  // 1 mMValueToken, 2 mMValueQStr
  union {
    char* mMValueToken;
    MimeQStr mMValueQStr;
  } u;
};
constexpr xui16 MimeMPrm_mMValueToken_chosen = 1;
constexpr xui16 MimeMPrm_mMValueQStr_chosen = 2;

struct MimeMPrmList_ {
  MimeMPrmList_* next;
  MimeMPrm value;
};

struct MimeContType {
  uint8_t bit_mask;  // 0x80 mMPrmList
  MimeMType mMType;
  char* mMSubType;
  MimeMPrmList_* mMPrmList;
};
constexpr uint8_t MimeContType_mMPrmList_present = 0x80;

struct MimeContEnc {
  xui16 choice;  // 1 mBasicEncoding, 2 mOtherEncoding
  union {
    MimeBasicEncoding mBasicEncoding;
    char* mOtherEncoding;
  } u;
};
constexpr xui16 MimeContEnc_mBasicEncoding_chosen = 1;
constexpr xui16 MimeContEnc_mOtherEncoding_chosen = 2;

struct MimeContDesc {
  MimeText mText;
};

struct MimeDispType {
  xui16 choice;  // 1 mBasicDispType, 2 mOtherDispType
  union {
    MimeBasicDispType mBasicDispType;
    char* mOtherDispType;
  } u;
};
constexpr xui16 MimeDispType_mBasicDispType_chosen = 1;
constexpr xui16 MimeDispType_mOtherDispType_chosen = 2;

struct MimeHandlingPrm {
  xui16 choice;  // 1 mBasicHandling, 2 mOtherHandling
  union {
    MimeBasicHandling mBasicHandling;
    char* mOtherHandling;
  } u;
};
constexpr xui16 MimeHandlingPrm_mBasicHandling_chosen = 1;
constexpr xui16 MimeHandlingPrm_mOtherHandling_chosen = 2;

struct MimeIpv6 {
  uint8_t bit_mask;  // 0x80 mIpv4
  char* mHexPart;
  char* mIpv4;
};
constexpr uint8_t MimeIpv6_mIpv4_present = 0x80;

struct MimeHostVal {
  xui16 choice;  // 1 mIpv4, 2 mIpv6, 3 mHostNameVal
  union {
    char* mIpv4;
    MimeIpv6 mIpv6;
    char* mHostNameVal;
  } u;
};
constexpr xui16 MimeHostVal_mIpv4_chosen = 1;
constexpr xui16 MimeHostVal_mIpv6_chosen = 2;
constexpr xui16 MimeHostVal_mHostNameVal_chosen = 3;

struct MimeGenVal {
  xui16 choice;  // 1 mHostVal, 2 mQStr, 3 mToken
  union {
    MimeHostVal mHostVal;
    MimeQStr mQStr;
    char* mToken;
  } u;
};
constexpr xui16 MimeGenVal_mHostVal_chosen = 1;
constexpr xui16 MimeGenVal_mQStr_chosen = 2;
constexpr xui16 MimeGenVal_mToken_chosen = 3;

struct MimeGenPrm {
  uint8_t bit_mask;  // 0x80 mGenPrmValue
  char* mGenPrmName;
  MimeGenVal mGenPrmValue;
};
constexpr uint8_t MimeGenPrm_mGenPrmValue_present = 0x80;

struct MimeDispPrm {
  xui16 choice;  // 1 mHandlingPrm, 2 mGenPrm
  union {
    MimeHandlingPrm mHandlingPrm;
    MimeGenPrm mGenPrm;
  } u;
};
constexpr xui16 MimeDispPrm_mHandlingPrm_chosen = 1;
constexpr xui16 MimeDispPrm_mGenPrm_chosen = 2;

struct MimeDispPrmList_ {
  MimeDispPrmList_* next;
  MimeDispPrm value;
};

struct MimeContDisp {
  uint8_t bit_mask;  // 0x80 mDispPrmList
  MimeDispType mDispType;
  MimeDispPrmList_* mDispPrmList;
};
constexpr uint8_t MimeContDisp_mDispPrmList_present = 0x80;

struct MimeExtHdr {
  char* mHdrName;  // as written
  MimePayload mHdrValue;
};

struct MimeExtHdrList_ {
  MimeExtHdrList_* next;
  MimeExtHdr value;
};

// PDU 0.
struct MimePartHeader {
  uint8_t bit_mask;
  MimeContType mContType;
  MimeContEnc mContEnc;
  MimeContDesc mContDesc;
  MimeContDisp mContDisp;
  xui32 mContLeng;
  MimeExtHdrList_* mExtHdrList;
};
constexpr uint8_t MimePartHeader_mContType_present = 0x80;
constexpr uint8_t MimePartHeader_mContEnc_present = 0x40;
constexpr uint8_t MimePartHeader_mContDesc_present = 0x20;
constexpr uint8_t MimePartHeader_mContDisp_present = 0x10;
constexpr uint8_t MimePartHeader_mContLeng_present = 0x08;
constexpr uint8_t MimePartHeader_mExtHdrList_present = 0x04;

// PDU numbers.
constexpr xui16 MimePartHeader_PDU = 0;

// ---------------------------------------------------------------------------
// Descriptor and PDU functions.
extern ApGlbEntry MimeMsg_MimeEntry;
extern ApGlbSrc MimeMsg_MimeSrcArr[];
extern const uint8_t* const MimeMsg_MimeCutArr;
// The descriptor handed to apZubInit / apGlbInit.
extern ApGlbEntry* MimeMsg;

xui16 _xdpMimeMsg_MimePartHeader(ApGlb* glb);
xui16 _xepMimeMsg_MimePartHeader(ApGlb* glb);
xui16 _xtpMimeMsg_MimePartHeader(ApGlb* glb);

// Enumerator names ("MimeBasicMType_text"); "unknown[%u]" for other values
// (static buffer of each function).
const char* STR_MimeBasicMType(xui32 v);
const char* STR_MimeBasicEncoding(xui32 v);
const char* STR_MimeBasicDispType(xui32 v);
const char* STR_MimeBasicHandling(xui32 v);

#endif  // MIMEMSG_H
