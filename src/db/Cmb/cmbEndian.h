// Big-endian (network order) byte moves of the database wire, done with
// explicit shifts so that neither the host's byte order nor the alignment
// of the bytes matters. Shared by the block codec, the protocol header and
// the flat collection elements.
#ifndef CMB_ENDIAN_H
#define CMB_ENDIAN_H

#include <cstring>

#include "acpTypes.h"

inline void cmbPutU16(acp_uint8_t* aTo, acp_uint16_t aValue) {
  aTo[0] = static_cast<acp_uint8_t>(aValue >> 8);
  aTo[1] = static_cast<acp_uint8_t>(aValue);
}
inline void cmbPutU32(acp_uint8_t* aTo, acp_uint32_t aValue) {
  aTo[0] = static_cast<acp_uint8_t>(aValue >> 24);
  aTo[1] = static_cast<acp_uint8_t>(aValue >> 16);
  aTo[2] = static_cast<acp_uint8_t>(aValue >> 8);
  aTo[3] = static_cast<acp_uint8_t>(aValue);
}
inline void cmbPutU64(acp_uint8_t* aTo, acp_uint64_t aValue) {
  cmbPutU32(aTo, static_cast<acp_uint32_t>(aValue >> 32));
  cmbPutU32(aTo + 4, static_cast<acp_uint32_t>(aValue));
}
inline acp_uint16_t cmbGetU16(const acp_uint8_t* aFrom) {
  return static_cast<acp_uint16_t>((static_cast<acp_uint16_t>(aFrom[0]) << 8) | aFrom[1]);
}
inline acp_uint32_t cmbGetU32(const acp_uint8_t* aFrom) {
  return (static_cast<acp_uint32_t>(aFrom[0]) << 24) | (static_cast<acp_uint32_t>(aFrom[1]) << 16) |
         (static_cast<acp_uint32_t>(aFrom[2]) << 8) | aFrom[3];
}
inline acp_uint64_t cmbGetU64(const acp_uint8_t* aFrom) {
  return (static_cast<acp_uint64_t>(cmbGetU32(aFrom)) << 32) | cmbGetU32(aFrom + 4);
}
// Floats travel as their IEEE bit patterns.
inline acp_uint32_t cmbFloatBits(acp_float_t aValue) {
  acp_uint32_t sBits;
  memcpy(&sBits, &aValue, sizeof(sBits));
  return sBits;
}
inline acp_float_t cmbBitsFloat(acp_uint32_t aBits) {
  acp_float_t sValue;
  memcpy(&sValue, &aBits, sizeof(sValue));
  return sValue;
}
inline acp_uint64_t cmbDoubleBits(acp_double_t aValue) {
  acp_uint64_t sBits;
  memcpy(&sBits, &aValue, sizeof(sBits));
  return sBits;
}
inline acp_double_t cmbBitsDouble(acp_uint64_t aBits) {
  acp_double_t sValue;
  memcpy(&sValue, &aBits, sizeof(sValue));
  return sValue;
}

#endif  // CMB_ENDIAN_H
