// Wire helpers of the stand-in server.
#include "DbsrvWire.h"

#include <lzo/lzo1x.h>

#include <cstdio>

namespace dbsrv {

namespace {
// Big-endian stores and loads: put16(p, 0x1234) writes 0x12 then 0x34, and get32 of bytes 00 00 01
// 02 gives 258.
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}
}  // namespace

// All 16 bytes are zeroed first, so byte 1 and bytes 12..15 stay zero; flag and session id are
// written only for version 7, and other versions leave bytes 8..11 zero.
void putHeader(const Header& aHeader, uint8_t* aOut) {
  for (size_t i = 0; i < kHeaderSize; i++) aOut[i] = 0;
  aOut[0] = aHeader.mVersion;
  put16(aOut + 2, aHeader.mLength);
  put32(aOut + 4, aHeader.mSequence);
  if (aHeader.mVersion == 7) {
    put16(aOut + 8, aHeader.mFlag);
    put16(aOut + 10, aHeader.mSessionID);
  }
}

// Bytes 8..11 are read as flag and session id for every version, while putHeader writes them only
// for version 7.
Header getHeader(const uint8_t* aIn) {
  Header h;
  h.mVersion = aIn[0];
  h.mLength = get16(aIn + 2);
  h.mSequence = get32(aIn + 4);
  h.mFlag = get16(aIn + 8);
  h.mSessionID = get16(aIn + 10);
  return h;
}

uint32_t nextSequence(uint32_t aSequence) {
  // The last-block bit is dropped before counting: 0x80000005 gives 6, and 0x7FFFFFFF wraps to 0.
  const uint32_t sLow = aSequence & kSequenceMask;
  return sLow == kSequenceMask ? 0 : sLow + 1;
}

bool compressPayload(const std::vector<uint8_t>& aIn, std::vector<uint8_t>* aOut) {
  // lzo_init runs once, on the first call, as a function-local static; a failed init makes every
  // later call return false.
  static bool sReady = lzo_init() == LZO_E_OK;
  if (!sReady) return false;
  std::vector<uint8_t> sWork(LZO1X_1_MEM_COMPRESS);
  // Room for LZO1X's worst-case growth: 1600 input bytes get 1600 + 100 + 67 = 1767 bytes of
  // output space.
  aOut->resize(aIn.size() + aIn.size() / 16 + 67);
  lzo_uint sOutLength = aOut->size();
  // Also false when the compressed data is longer than one payload (kMaxPayload).
  if (lzo1x_1_compress(aIn.data(), aIn.size(), aOut->data(), &sOutLength, sWork.data()) != LZO_E_OK ||
      sOutLength > kMaxPayload) {
    return false;
  }
  aOut->resize(sOutLength);
  return true;
}

bool decompressPayload(const uint8_t* aIn, size_t aLength, size_t aLimit, std::vector<uint8_t>* aOut) {
  // The output is sized to aLimit up front; the safe decompressor fails rather than write past it,
  // and the vector is then cut to the bytes actually produced.
  aOut->resize(aLimit);
  lzo_uint sOutLength = aLimit;
  if (lzo1x_decompress_safe(aIn, aLength, aOut->data(), &sOutLength, nullptr) != LZO_E_OK) {
    return false;
  }
  aOut->resize(sOutLength);
  return true;
}

std::string describe(const Header& aHeader) {
  char sLine[128];
  // The sequence is printed without its last-block bit, which is shown on its own as last=0 or 1.
  snprintf(sLine, sizeof(sLine), "header version=%u length=%u sequence=%u last=%u flag=%u session=%u",
           aHeader.mVersion, aHeader.mLength, aHeader.mSequence & kSequenceMask,
           (aHeader.mSequence & kLastBlock) != 0 ? 1u : 0u, aHeader.mFlag, aHeader.mSessionID);
  return sLine;
}

}  // namespace dbsrv
