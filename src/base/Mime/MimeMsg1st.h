// First-pass MIME part-header grammar (MimeMsg1st, tag Mime1st): reads the
// same header block as MimeMsg but keeps the values of the known fields as
// the raw text after the colon (folds and trailing blanks included).
//
// One PDU: 0 Mime1stPartHeaderPL (record, whole-input rule off). Names:
// "Content-Type", "Content-Transfer-Encoding" and "Content-Description" match
// only exactly; "Content-Disposition" and "Content-Length" in any case. A
// field is stored once ("ERROR: AP_SET_OPTIONAL_DUP mContTypePL" and error 32
// for a repeat, which goes to the extension list); Content-Length is
// converted like in MimeMsg (error 25 above 4294967295).
#ifndef MIMEMSG1ST_H
#define MIMEMSG1ST_H

#include <cstdint>

#include "ApGlb.h"
#include "UType.h"

// Raw octets in the arena, no NUL.
struct Mime1stPayload {
  xui16 length;
  uint8_t* value;
};
struct Mime1stContTypePL {
  Mime1stPayload mPayload;
};
struct Mime1stContEncPL {
  Mime1stPayload mPayload;
};
struct Mime1stContDescPL {
  Mime1stPayload mPayload;
};
struct Mime1stContDispPL {
  Mime1stPayload mPayload;
};
struct Mime1stExtHdr1St {
  char* mHdrName;  // NUL-terminated, as written
  Mime1stPayload mHdrValue;
};
struct Mime1stExtHdrListPL_ {
  Mime1stExtHdrListPL_* next;
  Mime1stExtHdr1St value;
};

// PDU 0.
struct Mime1stPartHeaderPL {
  uint8_t bit_mask;
  Mime1stContTypePL mContTypePL;
  Mime1stContEncPL mContEncPL;
  Mime1stContDescPL mContDescPL;
  Mime1stContDispPL mContDispPL;
  xui32 mContLengPL;
  Mime1stExtHdrListPL_* mExtHdrListPL;
};
constexpr uint8_t Mime1stPartHeaderPL_mContTypePL_present = 0x80;
constexpr uint8_t Mime1stPartHeaderPL_mContEncPL_present = 0x40;
constexpr uint8_t Mime1stPartHeaderPL_mContDescPL_present = 0x20;
constexpr uint8_t Mime1stPartHeaderPL_mContDispPL_present = 0x10;
constexpr uint8_t Mime1stPartHeaderPL_mContLengPL_present = 0x08;
constexpr uint8_t Mime1stPartHeaderPL_mExtHdrListPL_present = 0x04;

constexpr xui16 Mime1stPartHeaderPL_PDU = 0;

extern ApGlbEntry MimeMsg1st_Mime1stEntry;
extern ApGlbSrc MimeMsg1st_Mime1stSrcArr[];
extern const uint8_t* const MimeMsg1st_Mime1stCutArr;
// The descriptor handed to apZubInit / apGlbInit.
extern ApGlbEntry* MimeMsg1st;

xui16 _xdpMimeMsg1st_Mime1stPartHeaderPL(ApGlb* glb);
xui16 _xepMimeMsg1st_Mime1stPartHeaderPL(ApGlb* glb);
xui16 _xtpMimeMsg1st_Mime1stPartHeaderPL(ApGlb* glb);

#endif  // MIMEMSG1ST_H
