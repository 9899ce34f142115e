// The play-announcement package of a failure code: the text of the
// play-announcement signal of the Advanced Audio Package (RFC 2897) that the
// framework sends to a media resource function in a SIP INFO,
//   pa(an=<media-server announcement id>[,] it=<iterations> iv=<interval x 10>)
// built from the failure-code row of the code and the announcement row it
// names, read afresh from the failure-code segment on every call.
//
// The announcement is found by walking the announcement table of the
// segment's first cluster in table order and comparing whole ids (17-byte
// fields, case counts), not by its hash key. Log lines name the unit
// "CcAuPkg". Not re-entrant (process-wide working areas); world thread.
#ifndef CCAUPKG_H
#define CCAUPKG_H

#include <cstddef>
#include <cstdint>

#include "CscfComENUM.h"
#include "UType.h"

// The package context: pkg (bits 0-7), evt (8-15), reserved (16-31).
enum PkgID { AC_AU = 0, AC_CNF = 10 };
struct AppContext {
  xui32 pkg : 8;
  xui32 evt : 8;
  xui32 reserved : 16;
};
static_assert(sizeof(AppContext) == 4, "AppContext is one 32-bit word");

constexpr size_t CC_AUPKG_LEN = 255;  // text with its NUL: at most 254 characters
struct AuPkgInfo_t {
  AppContext mAppCtx;
  char mAuPkg[CC_AUPKG_LEN];
};

// What the variables of a package would carry (the builder hands an
// all-zero one to its variable step).
struct AuInput_t {
  xui16 mDate;  // month x 100 + day
  xui16 mTime;  // hour x 100 + minute
  char mCdDN[33];
  char mCdDNBefore[33];
  uint8_t mNumber;
};

// Fills *auPkg with the context (AC_AU, event 10: the word 0x00000A00) and
// the package text of fc; uTrue when complete. uFalse with *auPkg
// untouched when the announcement is not found (no announcement table, no
// failure-code row or no id in it: MIN line; no row with the id: no line),
// and with a partial package ("pa(an=<id>") when the announcement has no
// first language (DEB0 line). A null auPkg gives uFalse.
Boolean ccGetAuPkg_byFailCode(B_failCode fc, AuPkgInfo_t* auPkg);
// uTrue when fc leads to an announcement row whose media-server id is not
// empty.
Boolean ccChkMRFAnnmID_byFC(B_failCode fc);

#endif  // CCAUPKG_H
