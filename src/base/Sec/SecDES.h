// DES (FIPS 46-3) and triple DES (encrypt-decrypt-encrypt) with key parity,
// weak-key tests and CBC drivers.
#ifndef SEC_DES_H
#define SEC_DES_H

#include "UType.h"

// A key, an initial vector or one cipher block.
typedef unsigned char DesBlock[8];

// Key schedule: round i (1..16) keeps its subkey in words 2i-2 and 2i-1.
// No pointers; block functions and drivers take it by value.
struct DesKeySchedule {
  union {
    DesBlock mBlock[16];
    xui32 mBlockInt[32];
  } ks;
};
typedef DesKeySchedule DesKS;
static_assert(sizeof(DesKS) == 128, "DES key schedule is 128 bytes");

enum DesMode {
  DES_ECB = 0,
  DES_CBC = 1,
  DES_CFB = 2,
  DES_OFB = 3,
  DES_CBC_NOT_UPDATE_IV = 4,
  DES_EDE_CBC = 5,
  DES_EDE_CBC_NOT_UPDATE_IV = 6
};

// Gives every key byte odd parity (least significant bit is the parity bit).
void secDESetParity(DesBlock* key);
// uTrue when all 8 key bytes have odd parity.
Boolean secDESCheckParity(DesBlock* key);
// uTrue when the key equals one of the 4 weak or 12 semi-weak keys.
Boolean secDESIsWeakKey(DesBlock* key);
// Builds the schedule: 0 done, -1 parity error, -2 weak key (both only when
// CheckParity is uTrue; the schedule is then not written).
xi32 secDESetKey(const unsigned char* key, DesKS* schedule, Boolean CheckParity);

// data holds the 8 block bytes as two little-endian words (byte 0 is the
// low byte of data[0]); enc non-zero encrypts.
void secDESBlock1(xui32 data[2], DesKS ks, int enc);
// The 16 rounds alone, on the halves as the initial permutation leaves them
// (internal layout), leaving them as the final permutation expects.
void secDESBlock2(xui32 data[2], DesKS ks, int enc);
// Triple DES of one block (E-D-E under ks1, ks2, ks3 when encrypting).
void secDESBlock3(xui32 data[2], DesKS ks1, DesKS ks2, DesKS ks3, int enc);

// CBC over a buffer. Encryption writes inLen rounded up to 8 bytes (zero
// padded); decryption needs a multiple of 8 and writes inLen bytes. A null
// output is allocated with malloc and owned by the caller (free). in and
// output may be the same buffer. Modes DES_CBC / DES_CBC_NOT_UPDATE_IV.
unsigned char* secDES(const unsigned char* in, xi32 inLen, DesKS schedule, xi32 enc,
                      DesBlock* ivec, unsigned char* output, DesMode mode);
// The same in triple DES, modes DES_EDE_CBC / DES_EDE_CBC_NOT_UPDATE_IV.
unsigned char* sec3DES(const unsigned char* in, xi32 inLen, DesKS ks1, DesKS ks2,
                       DesKS ks3, xi32 enc, DesBlock* ivec, unsigned char* output,
                       DesMode mode);

#endif  // SEC_DES_H
