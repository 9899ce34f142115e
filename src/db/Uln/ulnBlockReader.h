// Reading the fixed fields of a response operation from the read block
// (big-endian). The caller checks with has() that the fields lie in the
// block before reading them.
#ifndef ULN_BLOCK_READER_H
#define ULN_BLOCK_READER_H

#include "cmbEndian.h"
#include "cmi.h"
#include "ulnCommunication.h"

struct ulnBlockReader {
  cmiProtocolContext* mCtx;
  bool has(acp_uint32_t aLength) const { return ulnReadBlockHas(mCtx, aLength) == ACP_TRUE; }
  const acp_uint8_t* at() const { return mCtx->mReadBlock->mData + mCtx->mReadBlock->mCursor; }
  void skip(acp_uint32_t aLength) {
    mCtx->mReadBlock->mCursor = static_cast<acp_uint16_t>(mCtx->mReadBlock->mCursor + aLength);
  }
  acp_uint8_t u8() {
    acp_uint8_t v = at()[0];
    skip(1);
    return v;
  }
  acp_uint16_t u16() {
    acp_uint16_t v = cmbGetU16(at());
    skip(2);
    return v;
  }
  acp_uint32_t u32() {
    acp_uint32_t v = cmbGetU32(at());
    skip(4);
    return v;
  }
  bool atEnd() const { return mCtx->mReadBlock->mCursor >= mCtx->mReadBlock->mDataSize; }
  acp_uint64_t u64() {
    acp_uint64_t v = cmbGetU64(at());
    skip(8);
    return v;
  }
};

#endif  // ULN_BLOCK_READER_H
