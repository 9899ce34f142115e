// Relocatable arena: a bump allocator inside a buffer that the caller owns.
//
// The header GenSlistPrim sits at the start of the buffer, followed by a
// table of recorded pointer-field offsets and the data area. The buffer can
// be emptied in one step, and a byte copy of it can be made live at another
// address (even in another process) by re-basing the recorded pointer fields.
// The arena never allocates, frees or logs; failures leave their reason in
// errorData.string.
#ifndef GENSLIST_H
#define GENSLIST_H

#include <cstddef>

#include "UType.h"

// Memory image at the start of the buffer (native byte order).
struct GenSlistPrim {
  xui64 mBuffAddr;        // buffer address at the last format or re-base (a value:
                          // the image holds no pointers, only this address and offsets)
  xui32 mBuffSize;        // whole buffer
  xui32 mSlistOffset;     // data area offset = header size = 40 + 4 * mNumOfPtr
  xui32 mTotSlistSize;    // data area size, a multiple of 8
  xui32 mFreeSlistSize;   // data bytes not yet handed out
  xui32 mCurOffset;       // buffer offset of the next block
  xui32 mNumOfPtr;        // capacity of the offset table
  xui32 mNumOfUsedPtr;    // recorded offsets
  Boolean mIsValid;       // uTrue once formatted
  // followed by xui32 offsets[mNumOfPtr], then the data area
};
static_assert(sizeof(void*) == 8, "the arena header holds a 64-bit address");
static_assert(offsetof(GenSlistPrim, mBuffAddr) == 0, "GenSlistPrim layout");
static_assert(offsetof(GenSlistPrim, mBuffSize) == 8, "GenSlistPrim layout");
static_assert(offsetof(GenSlistPrim, mSlistOffset) == 12, "GenSlistPrim layout");
static_assert(offsetof(GenSlistPrim, mTotSlistSize) == 16, "GenSlistPrim layout");
static_assert(offsetof(GenSlistPrim, mFreeSlistSize) == 20, "GenSlistPrim layout");
static_assert(offsetof(GenSlistPrim, mCurOffset) == 24, "GenSlistPrim layout");
static_assert(offsetof(GenSlistPrim, mNumOfPtr) == 28, "GenSlistPrim layout");
static_assert(offsetof(GenSlistPrim, mNumOfUsedPtr) == 32, "GenSlistPrim layout");
static_assert(offsetof(GenSlistPrim, mIsValid) == 36, "GenSlistPrim layout");
static_assert(sizeof(GenSlistPrim) == 40, "GenSlistPrim is 40 bytes");

// Formats pBuff as an empty arena with numOfPtr offset slots.
Boolean genSlistInit(char* pBuff, xui32 buffSize, xui32 numOfPtr);
// Hands out dataSize bytes rounded up to 8 (0 returns the current position).
void* genSlistNextPtr(char* pBuff, xui32 dataSize);
// The same, and records `offset` (data-area offset of the pointer field the
// caller will point at the block); with isCheck an offset already recorded
// is not recorded twice.
void* genSlistNextPtr(char* pBuff, xui32 dataSize, xui32 offset, Boolean isCheck);
// Hands out exactly alignSize bytes; nothing recorded, no rounding.
void* genSlistNextPtrNoChkAlign(char* pBuff, xui32 alignSize);
// Records an offset without allocating.
Boolean genSlistAddOffset(GenSlistPrim* pPrim, xui32 offset);
// Drops the most recently recorded offset.
Boolean genSlistDelOffset(char* pBuff);
// Makes a byte copy of an arena live in pBuff (buffSize bytes); returns the
// new data start.
void* genSlistModifyOffset(char* pBuff, xui32 buffSize, Boolean isCheck);
xui32 genSlistGetUsedSize(char* pBuff);
xui32 genSlistGetHdrSize(char* pBuff);
xui32 genSlistGetDataSize(char* pBuff);
xui32 genSlistGetOffset(char* pBuff);
void* genSlistGetDataPtr(char* pBuff, xui32 offset);
// Empties the arena; no bytes are cleared.
void genSlistClean(char* pBuff);
// uTrue when pData lies within the data area of the arena.
Boolean genSlistChkValidity(char* pBuff, void* pData);
// Writes a dump of the header into the error text.
void genSlistDebug(char* pBuff, const char* title);

#endif  // GENSLIST_H
