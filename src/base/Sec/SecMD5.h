// MD5 message digest (RFC 1321) with an incremental and a one-shot interface.
// The digest itself is the container library's; this is the security
// library's face of it.
#ifndef SEC_MD5_H
#define SEC_MD5_H

#include "GenKeyFn.h"
#include "UType.h"

// Incremental MD5 state (A..D chaining words, Nl/Nh bit count, pending block
// in data, pending byte count in num); owned by the caller.
typedef GenMD5state_st MD5state_st;
typedef MD5state_st MD5_CTX;

// Clears the record and loads the initial chaining values.
void secMD5Init(MD5state_st* c);
// Feeds len bytes; any split of the input over calls gives the same digest.
void secMD5Update(MD5state_st* c, const void* data, xui32 len);
// Pads, processes the last block(s) and writes the 16-byte digest to md.
// The record must be initialised again before reuse.
void secMD5Final(unsigned char* md, MD5state_st* c);
// One-shot digest into md; with md null, into a process-wide 16-byte buffer
// that the next such call overwrites. Returns the buffer written.
unsigned char* secMD5(const unsigned char* data, xui32 data_len, unsigned char* md);

#endif  // SEC_MD5_H
