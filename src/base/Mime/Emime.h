// Multipart boundary splitter and joiner.
//
// The boundary (the key) is the multipart's boundary parameter without
// quotes; the delimiter is "--" and the boundary; a delimiter line is a
// delimiter that starts a line (at the start of the searched range or after
// CR LF), optionally followed by "--" (the close delimiter), any number of
// spaces (0x20 only) and CR LF. Bare LF line ends and tabs never make a
// delimiter line.
//
// A split never copies: each part is a byte range into the caller's body,
// from after its delimiter line up to the first byte of the next delimiter;
// the CR LF before a delimiter stays in the part. Preamble and epilogue are
// ignored. A join writes, per part, the delimiter, CR LF and the part's bytes,
// then the delimiter, "--" and CR LF; nothing else and no NUL.
//
// The boundary check only logs (too long, or a byte outside the boundary
// character table); it never stops a split or a join.
#ifndef EMIME_H
#define EMIME_H

#include <cstdint>

#include "UType.h"

// One part: a byte range into the caller's body.
struct EmimeMsg {
  char* mBuff;
  xui32 mLen;
};

// Longest boundary that passes the length check without a log line.
constexpr xui32 EMIME_MAX_KEY_LEN = 69;

// Process-wide boundary character table (nonzero = may appear in a
// boundary): the RFC 2046 characters without space, plus "@".
extern uint8_t g_EmimeDataBoundary[256];

class EmimeEntity {
 public:
  EmimeMsg* mMsgArray;
  xui32 mArrayMaxENum;
  uint8_t* mBoundaryCharSet;
  xui32 mBCharSetSize;
  Boolean mIsValid;

  explicit EmimeEntity(xui32 maxENum);
  ~EmimeEntity();
  EmimeEntity(const EmimeEntity&) = delete;
  EmimeEntity& operator=(const EmimeEntity&) = delete;

  Boolean mIsValidKey(const char* key, xui32 keyLen);
  // Builds "--" + key in the process-wide delimiter buffer.
  Boolean mMakeDelimiter(const char* key, xui32 keyLen, char** del, xui32* dlen);
  // Next delimiter line in [buff, end): fptr = its first byte, bptr = the
  // first byte after its CR LF, isBegDel uFalse for the close delimiter.
  Boolean mFindDelimiter(char* buff, const char* del, xui32 dlen, char** fptr, char** bptr,
                         Boolean* isBegDel, char* end);
  Boolean mRegisterBoundaryChar(uint8_t bchar);
  void mCleanBoundaryCharSet();
  Boolean mEncode(const char* key, xui32 keyLen, const EmimeMsg* msgList, xui32 msgNum,
                  char* ebuff, xui32* eLen, xui32 eMaxLen);
  Boolean mDecode(const char* key, xui32 keyLen, char* emsg, xui32 eLen, EmimeMsg** msgList,
                  xui32* msgNum);
};

EmimeEntity* emimeInit(xui32 maxMultiPartNum);
Boolean emimeTerm(EmimeEntity* entity);
Boolean emimeRegisterBoundaryChar(EmimeEntity* entity, uint8_t bchar);
Boolean emimeCleanBoundaryCharSet(EmimeEntity* entity);
Boolean emimeEncode(EmimeEntity* entity, const char* key, xui32 keyLen, const EmimeMsg* msgList,
                    xui32 msgNum, char* ebuff, xui32* eLen, xui32 eMaxLen);
Boolean emimeDecode(EmimeEntity* entity, const char* key, xui32 keyLen, char* emsg, xui32 eLen,
                    EmimeMsg** msgList, xui32* msgNum);

#endif  // EMIME_H
