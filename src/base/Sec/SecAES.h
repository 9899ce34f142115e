// AES (FIPS-197) for 128, 192 and 256-bit keys with a CBC driver.
#ifndef SEC_AES_H
#define SEC_AES_H

#include "UType.h"

enum AesKeyLength { AES_KEY128 = 0, AES_KEY192 = 1, AES_KEY256 = 2 };

// AES_CBC writes the final chaining value back into the caller's initial
// vector; AES_CBC_NOT_UPDATE_IV leaves it as it was.
enum AesMode { AES_CBC = 0, AES_CBC_NOT_UPDATE_IV = 1 };

typedef unsigned char AesBlock[16];

// Round keys as big-endian words w[0..4*Nr+3] (encryption form), or the same
// record after secAESInvKey (decryption form). No pointers: passed by value.
struct AESKeySchedule {
  union {
    xui32 mBlock32[60];
    unsigned char mBlock8[240];
  } ks;
  xui32 mRounds;  // 10, 12 or 14
};
typedef AESKeySchedule AesKS;
static_assert(sizeof(AesKS) == 244, "AES key schedule layout");

// Encryption schedule from a 16, 24 or 32-byte key.
Boolean secAESetKey(const unsigned char* key, AesKS* schedule, AesKeyLength keyLen);
// Converts an encryption schedule in place into the decryption schedule of
// the equivalent inverse cipher.
Boolean secAESInvKey(AesKS* schedule);
// One 16-byte block; in and out may be the same buffer.
Boolean secAESBlockEncrypt(const unsigned char* in, AesKS schedule, unsigned char* out);
Boolean secAESBlockDecrypt(const unsigned char* in, AesKS schedule, unsigned char* out);
// CBC over inLen bytes. The output is inLen rounded up to 16 bytes (the last
// block zero padded when encrypting); decryption needs whole blocks. A null
// out is allocated with malloc and owned by the caller (free). Returns the
// output, or null on failure (the initial vector is then untouched).
unsigned char* secAES(const unsigned char* in, xi32 inLen, AesKS schedule, xi32 enc,
                      AesBlock* ivec, unsigned char* out, AesMode mode);

#endif  // SEC_AES_H
