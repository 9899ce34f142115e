// The wire format as the stand-in server reads and writes it: a 16-byte
// version-7 header (big-endian fields) before each payload of at most
// 32752 bytes. Kept apart from the client's own code on purpose: the two
// meet only on the wire.
#ifndef DBSRV_WIRE_H
#define DBSRV_WIRE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dbsrv {

constexpr size_t kHeaderSize = 16;
constexpr size_t kMaxPayload = 32752;
constexpr uint32_t kLastBlock = 0x80000000u;
constexpr uint32_t kSequenceMask = 0x7FFFFFFFu;
constexpr uint16_t kFlagCompressed = 0x0001;

struct Header {
  uint8_t mVersion = 7;
  uint16_t mLength = 0;
  uint32_t mSequence = 0;
  uint16_t mFlag = 0;
  uint16_t mSessionID = 0;
};

// Header bytes: [0] version, [2..3] length, [4..7] sequence, [8..9] flag,
// [10..11] session id, [12..15] zero; version 6 puts module id/version at
// 10/11 and two session ids at 12..15 (left zero here).
void putHeader(const Header& aHeader, uint8_t* aOut);
Header getHeader(const uint8_t* aIn);

// The sequence after aSequence: runs on and wraps 0x7FFFFFFF -> 0.
uint32_t nextSequence(uint32_t aSequence);

// liblzo2: LZO1X-1 compression (false when the output would not help) and
// safe decompression into at most aLimit bytes (false when refused).
bool compressPayload(const std::vector<uint8_t>& aIn, std::vector<uint8_t>* aOut);
bool decompressPayload(const uint8_t* aIn, size_t aLength, size_t aLimit, std::vector<uint8_t>* aOut);

// One text line per received header, for the log.
std::string describe(const Header& aHeader);

}  // namespace dbsrv

#endif  // DBSRV_WIRE_H
