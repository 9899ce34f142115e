// The block codec: writing and reading a 50-value row (integers, doubles,
// date-times, numerics and short strings as any-values) beside copying the
// same bytes with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cmbBlockCodec.h"
#include "cmbPool.h"
#include "cmtAny.h"

namespace {

// Fifty values chosen by i % 5: 0 int, 1 double, 2 date-time, 3 numeric, 4 variable bytes. For
// example, i=7 is a date-time and i=6 is the double 3.0.
struct Row {
  cmtAny mValues[50];
  // Sixteen bytes with no terminator, written into every fifth value.
  acp_uint8_t mText[16] = {'s', 'i', 'p', ':', 'a', 'l', 'i', 'c', 'e', '@', 'i', 'm', 's', '.', 'n', 't'};
  Row() {
    for (int i = 0; i < 50; i++) {
      cmtAny* a = &mValues[i];
      switch (i % 5) {
        case 0: cmtAnyWriteSInt(a, i * 1000); break;
        case 1: cmtAnyWriteSDouble(a, i * 0.5); break;
        case 2: {
          cmtDateTime d = {2024, 5, 6, 7, 8, 9, 10, 0};
          cmtAnyWriteDateTime(a, &d);
          break;
        }
        case 3: {
          cmtNumeric* n = nullptr;
          // Asks for an 8-byte mantissa and fills it with the byte value i.
          cmtAnyGetNumericForWrite(a, &n, 8);
          memset(n->mMantissa, i, 8);
          break;
        }
        default: cmtAnyWriteInVariable(a, mText, sizeof(mText)); break;
      }
    }
  }
};

// A 40-byte area for the cmbBlock struct followed by 32768 bytes of data, all in one vector.
// mStorage is declared first, so it exists when mBlock is initialised from it.
struct Block {
  std::vector<acp_uint8_t> mStorage = std::vector<acp_uint8_t>(40 + 32768);
  cmbBlock* mBlock = reinterpret_cast<cmbBlock*>(mStorage.data());
  Block() {
    mBlock->mBlockSize = 32768;
    mBlock->mData = mStorage.data() + 40;
  }
};

void BM_CodecRowWriteRead(benchmark::State& aState) {
  Row sRow;
  Block sBlock;
  cmbBlock* b = sBlock.mBlock;
  for (auto _ : aState) {
    // Writing starts at offset 17, and reads restart from the same offset below.
    b->mCursor = b->mDataSize = 17;
    acp_bool_t sDone;
    for (cmtAny& a : sRow.mValues) {
      acp_uint32_t sRemain = 0;
      // The remaining-space and done outputs are not checked.
      cmbBlockWriteAny(b, &a, &sRemain, &sDone);
    }
    b->mCursor = 17;
    for (int i = 0; i < 50; i++) {
      cmtAny sIn;
      // The target's type is set to none before each read.
      sIn.mType = CMT_ID_NONE;
      cmbBlockReadAny(b, &sIn, &sDone);
      benchmark::DoNotOptimize(sIn.mValue.mULong);
    }
  }
}

void BM_MemcpyRowWriteRead(benchmark::State& aState) {
  Row sRow;
  Block sBlock;
  // The same number of bytes the codec moves, copied in and out in one piece
  // per value.
  size_t sSizes[50];
  // Each value's size comes from cmtAnyGetSize, the same bytes the codec moves.
  for (int i = 0; i < 50; i++) sSizes[i] = cmtAnyGetSize(&sRow.mValues[i]);
  acp_uint8_t sOut[64];
  for (auto _ : aState) {
    acp_uint8_t* p = sBlock.mBlock->mData + 17;
    for (int i = 0; i < 50; i++) {
      // The copy is clamped to sizeof(cmtAny) because the source is the struct itself, but the
      // pointer still advances by the full size.
      memcpy(p, &sRow.mValues[i], sSizes[i] < sizeof(cmtAny) ? sSizes[i] : sizeof(cmtAny));
      p += sSizes[i];
    }
    p = sBlock.mBlock->mData + 17;
    for (int i = 0; i < 50; i++) {
      // Each value is copied out into the 64-byte sOut, one value at a time.
      memcpy(sOut, p, sSizes[i]);
      benchmark::DoNotOptimize(sOut);
      p += sSizes[i];
    }
  }
}

}  // namespace

BENCHMARK(BM_CodecRowWriteRead);
BENCHMARK(BM_MemcpyRowWriteRead);
