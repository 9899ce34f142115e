// Cursor codec of the report texts carried in agent-library message bodies:
// a plain sequence of items, each a 4-byte length L (host byte order, not
// aligned) followed by L bytes, with nothing between items. A number item
// holds the value's bytes; a text item holds the characters and one NUL,
// which L counts; a record sent whole is one item holding its image.
//
// One OaMsgMgr either builds (oaMsgMgrModeSet) or reads (oaMsgMgrModeGet) one
// caller-owned buffer at a time. Nothing is ever written or read outside
// [0, mDataSize): a build that does not fit and a read whose item would pass
// the end are refused with oaRtnNotEnoughtMemory and leave the cursor where
// it was. Arithmetic on the cursor is done in 64 bits.
//
// The process uses one instance, gMsgMgr (not reentrant; the process's one
// thread). Logging: source name "OaMsgMgr", library bit LIBOAMA.
#ifndef OAMSGMGR_H
#define OAMSGMGR_H

#include <cstdint>

#include "OaType.h"
#include "UType.h"

enum OaMsgMgrMode : xi32 {
  oaMsgMgrModeSet = 0,  // building
  oaMsgMgrModeGet = 1,  // reading
  oaMsgMgrModeMax = 2,
};

struct OaMsgBufferInfo {
  uint8_t* mData;    // the caller's buffer, not owned
  xui32 mDataSize;   // its size in bytes
};

class OaMsgMgr {
 public:
  OaMsgBufferInfo mBufferInfo;
  xui32 mCurOffset;  // bytes already written or read
  OaMsgMgrMode mMode;

  OaMsgMgr();
  ~OaMsgMgr();
  OaMsgMgr(const OaMsgMgr&) = delete;
  OaMsgMgr& operator=(const OaMsgMgr&) = delete;

  // Attaches a buffer of bufferSize bytes, chooses the mode, cursor to 0.
  // oaRtnInvalidParm for a null buffer ("invalid parameter(pBuffer=null)"),
  // a zero size ("dataSize=%d") or an unknown mode ("invalid mode(%d)").
  OaRtn mInit(OaMsgMgrMode mode, uint8_t* buffer, xui32 bufferSize);

  // Appends one item of dataSize bytes of `data`; with isStr uTrue a NUL
  // follows the bytes and L is dataSize + 1 (so an empty text is L = 1).
  // oaRtnInvalidState in reading mode; oaRtnInvalidParm for null data or an
  // empty non-text item; oaRtnNotEnoughtMemory ("buffer size overflow(%d>%d)")
  // when cursor + 4 + L exceeds the buffer, nothing written.
  OaRtn mSetData(const uint8_t* data, xui32 dataSize, Boolean isStr);

  // Copies the next item's L bytes into `out` (room for `capacity` bytes) and
  // moves past it; *length (may be null) receives L. oaRtnInvalidState in
  // building mode; oaRtnInvalidParm for a null `out`; oaRtnNotEnoughtMemory,
  // cursor unchanged, when L exceeds capacity ("not enought memory(%d>%d)")
  // or the item does not lie wholly inside the buffer.
  OaRtn mGetDataByCpy(uint8_t* out, xui32 capacity, xui32* length);

  // As mGetDataByCpy, but gives the address of the item's bytes inside the
  // buffer instead of a copy, and accepts L up to capacity + 1 (a text of
  // `capacity` characters and its NUL).
  OaRtn mGetDataByRef(uint8_t** out, xui32 capacity, xui32* length);

  // The cursor: after building, the number of bytes written.
  xui32 mGetCurSize();

 private:
  // The checks of a read: reading mode, an output, a length word and L
  // (at most `limit`) bytes inside the buffer. *len receives L; the cursor
  // does not move. `capacity` is what the refusal line names.
  OaRtn mNextItem(bool haveOut, xui64 limit, xui32 capacity, bool logItem, xui32* len);
};

extern OaMsgMgr gMsgMgr;

#endif  // OAMSGMGR_H
