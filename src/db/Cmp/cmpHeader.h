// The 16-byte protocol header at the start of every block, in its two wire
// layouts (all multi-byte fields big-endian):
//
//   offset  width  version 7              version 6
//   0       1      mHeaderVersion (7)     mHeaderVersion (6)
//   1       1      mReserved1             mReserved1
//   2       2      mPayloadLength         mPayloadLength
//   4       4      mSequenceNo            mSequenceNo  (bit 31: last block)
//   8       2      mFlag (bit 0: LZO1X-compressed payload)
//   10      2      mSessionID             10 mModuleID, 11 mModuleVersion
//   12      4      mReserved2             12-13 mSourceSessionID, 14-15 mTargetSessionID
//
// A link's header kind (cmnLink::mHeaderKind) is fixed by the first header
// read on it: 1 (version 7) when that header's first byte is 7, else 0;
// every later header on the link is parsed in that layout whatever its
// first byte. Sequence numbers: bits 0-30 count the blocks; version 7
// numbering runs on across messages and wraps to 0 after 0x7FFFFFFF, version
// 6 restarts at 0 after every last block.
#ifndef CMP_HEADER_H
#define CMP_HEADER_H

#include "aciErrorMgr.h"
#include "acpTypes.h"
#include "cmbBlock.h"

struct cmnLinkPeer;

constexpr acp_uint8_t CMP_HEADER_VERSION_7 = 7;
constexpr acp_uint8_t CMP_HEADER_VERSION_6 = 6;
constexpr acp_uint32_t CMP_HEADER_SIZE = 16;
constexpr acp_uint32_t CMP_HEADER_LAST_BLOCK = 0x80000000;
constexpr acp_uint32_t CMP_HEADER_SEQUENCE_MASK = 0x7FFFFFFF;
constexpr acp_uint16_t CMP_HEADER_FLAG_COMPRESSED = 0x0001;

struct cmpHeaderV7 {
  acp_uint16_t mSessionID;   // assigned by the server
  acp_uint32_t mReserved2;   // written as held, never read back
};
struct cmpHeaderV6 {
  acp_uint8_t mModuleID;
  acp_uint8_t mModuleVersion;
  acp_uint16_t mSourceSessionID;
  acp_uint16_t mTargetSessionID;
};

struct cmpHeader {
  acp_uint8_t mHeaderVersion;
  acp_uint8_t mReserved1;
  acp_uint16_t mPayloadLength;
  acp_uint32_t mSequenceNo;
  acp_uint16_t mFlag;
  union {
    cmpHeaderV7 mA7;
    cmpHeaderV6 mA6;
  };
};

// Clears the record and sets version 7. Always 0.
ACI_RC cmpHeaderInitialize(cmpHeader* aHeader);
// Parses the first 16 bytes of aBlock into aHeader in the layout of aLink's
// header kind, fixing the kind on the link's first header; leaves mCursor at
// 16 (mReserved2 keeps its previous value). Accepted when the block holds at
// least 16 bytes, the version is 6 or 7 and mPayloadLength + 15 < mBlockSize
// (32752 passes a 32768-byte block, 32753 fails); otherwise
// cmERR_PROTOCOL_HEADER_ERROR with the link's description (mGetInfo key 0),
// the record partly filled.
ACI_RC cmpHeaderRead(cmnLinkPeer* aLink, cmpHeader* aHeader, cmbBlock* aBlock);
// Sets mPayloadLength to mCursor - 16 and writes the 16 header bytes at the
// start of the block: the version 7 layout for version 7, the version 6
// layout for any other version. mCursor must equal mDataSize (asserted);
// both are left as they were. Always 0.
ACI_RC cmpHeaderWrite(cmpHeader* aHeader, cmbBlock* aBlock);

#endif  // CMP_HEADER_H
