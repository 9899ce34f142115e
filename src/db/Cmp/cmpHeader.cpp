// Reading and writing the protocol header.
#include "cmpHeader.h"

#include <cstring>

#include "cmbEndian.h"
#include "cmbError.h"
#include "cmnLink.h"

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmp/cmpHeader";
// Size of the buffer that receives the link description placed in the header error.
constexpr acp_uint32_t sInfoSize = 64;

ACI_RC sHeaderError(cmnLinkPeer* aLink) {
  acp_char_t sInfo[sInfoSize];
  sInfo[0] = '\0';
  if (aLink->mPeerOp->mGetInfo(aLink, sInfo, sizeof(sInfo), CMN_LINK_INFO_ALL) != ACI_SUCCESS) {
    // Reset after a failing mGetInfo so the error carries an empty description rather than
    // whatever the call left in the buffer.
    sInfo[0] = '\0';
  }
  CM_SET_ERROR(sSource, cmERR_PROTOCOL_HEADER_ERROR, sInfo);
  return ACI_FAILURE;
}

}  // namespace

ACI_RC cmpHeaderInitialize(cmpHeader* aHeader) {
  // Clears the whole record, union included, so a new header writes zero for the sequence, flag,
  // session and reserved fields.
  memset(aHeader, 0, sizeof(*aHeader));
  aHeader->mHeaderVersion = CMP_HEADER_VERSION_7;
  return ACI_SUCCESS;
}

ACI_RC cmpHeaderRead(cmnLinkPeer* aLink, cmpHeader* aHeader, cmbBlock* aBlock) {
  // Rewound first, so a block too short for a header is rejected with mCursor at 0.
  aBlock->mCursor = 0;
  if (aBlock->mDataSize < CMP_HEADER_SIZE) {
    return sHeaderError(aLink);
  }
  const acp_uint8_t* sData = aBlock->mData;
  aHeader->mHeaderVersion = sData[0];
  cmnLink* sLink = &aLink->mLink;
  if (sLink->mHeaderKind == CMN_LINK_HEADER_KIND_UNKNOWN) {
    // Only the first header on a link sets its kind; any first byte other than 7 gives the version
    // 6 layout from then on.
    sLink->mHeaderKind = sData[0] == CMP_HEADER_VERSION_7 ? CMN_LINK_HEADER_KIND_V7 : CMN_LINK_HEADER_KIND_V6;
  }
  aHeader->mReserved1 = sData[1];
  aHeader->mPayloadLength = cmbGetU16(sData + 2);
  aHeader->mSequenceNo = cmbGetU32(sData + 4);
  aHeader->mFlag = cmbGetU16(sData + 8);
  if (sLink->mHeaderKind == CMN_LINK_HEADER_KIND_V7) {
    aHeader->mA7.mSessionID = cmbGetU16(sData + 10);
  } else {
    aHeader->mA6.mModuleID = sData[10];
    aHeader->mA6.mModuleVersion = sData[11];
    aHeader->mA6.mSourceSessionID = cmbGetU16(sData + 12);
    aHeader->mA6.mTargetSessionID = cmbGetU16(sData + 14);
  }
  aBlock->mCursor = CMP_HEADER_SIZE;
  // Checked after parsing, so a rejected header leaves the record filled and mCursor at 16. The
  // sum is formed in 32 bits, so a length of 65535 cannot wrap.
  if ((aHeader->mHeaderVersion != CMP_HEADER_VERSION_7 && aHeader->mHeaderVersion != CMP_HEADER_VERSION_6) ||
      static_cast<acp_uint32_t>(aHeader->mPayloadLength) + 15 >= aBlock->mBlockSize) {
    return sHeaderError(aLink);
  }
  return ACI_SUCCESS;
}

ACI_RC cmpHeaderWrite(cmpHeader* aHeader, cmbBlock* aBlock) {
  CM_ASSERT(sSource, aBlock->mCursor == aBlock->mDataSize, "aBlock->mCursor == aBlock->mDataSize");
  CM_ASSERT(sSource, aBlock->mCursor >= CMP_HEADER_SIZE, "aBlock->mCursor >= CMP_HEADER_SIZE");
  const acp_uint16_t sEnd = aBlock->mCursor;
  // The payload is everything written past the header; for example, mCursor 116 gives
  // mPayloadLength 100.
  aHeader->mPayloadLength = static_cast<acp_uint16_t>(sEnd - CMP_HEADER_SIZE);
  acp_uint8_t* sData = aBlock->mData;
  sData[0] = aHeader->mHeaderVersion;
  sData[1] = aHeader->mReserved1;
  cmbPutU16(sData + 2, aHeader->mPayloadLength);
  cmbPutU32(sData + 4, aHeader->mSequenceNo);
  cmbPutU16(sData + 8, aHeader->mFlag);
  if (aHeader->mHeaderVersion == CMP_HEADER_VERSION_7) {
    cmbPutU16(sData + 10, aHeader->mA7.mSessionID);
    cmbPutU32(sData + 12, aHeader->mA7.mReserved2);
  } else {
    sData[10] = aHeader->mA6.mModuleID;
    sData[11] = aHeader->mA6.mModuleVersion;
    cmbPutU16(sData + 12, aHeader->mA6.mSourceSessionID);
    cmbPutU16(sData + 14, aHeader->mA6.mTargetSessionID);
  }
  aBlock->mCursor = sEnd;
  aBlock->mDataSize = sEnd;
  return ACI_SUCCESS;
}
