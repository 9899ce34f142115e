// Base64 (RFC 4648 standard alphabet) and a reader of one PEM-armoured
// block, plain or triple-DES encrypted under a pass phrase.
#ifndef SEC_UTIL_H
#define SEC_UTIL_H

#include "UType.h"

// Encodes inLen bytes as one unbroken line plus a NUL. buf must hold
// 4*ceil(inLen/3)+1 bytes; enLen receives 4*ceil(inLen/3).
Boolean secUtilBase64Encode(const unsigned char* in, xui32 inLen, unsigned char* buf,
                            xui32* enLen);
// Decodes one block of text; white space before it and white space, line
// ends and '-' after it are ignored. buf must hold 3 bytes per 4-character
// group (the last group writes 3 bytes); deLen receives the decoded count.
Boolean secUtilBase64Decode(const unsigned char* in, xui32 inLen, unsigned char* buf,
                            xui32* deLen);

// Pass-phrase callback: writes the pass phrase (at most 256 bytes) into buf
// and its length into *len, or -1 into *len to refuse.
typedef void (*PemCallBack)(unsigned char* buf, xi32* len, void* userPtr);

// Where the parts of a located PEM block lie in the input.
struct PemInfo {
  const char* start;
  const char* label;
  const char* header;
  const char* body;
  xui32 labelLen;
  xui32 headerLen;
  xui32 bodyLen;
  const char* algo;  // algorithm name in the DEK-Info header
  xui32 algoLen;
  const char* iv;    // text after the DEK-Info comma
  Boolean cipher;    // the block is encrypted
};

// One row of the PEM cipher table.
struct AlgoInfo {
  const char* bin;  // algorithm name
  xui32 binLen;
  unsigned char algo;    // 1: triple DES (EDE) in CBC mode
  unsigned char keyLen;  // key bytes
  unsigned char ivLen;   // initial-vector bytes
};

// Decodes the first PEM block of in into buf (bufLen bytes); readLen
// receives the byte count. Encrypted blocks ("Proc-Type: 4,ENCRYPTED" with
// "DEK-Info: DES-EDE3-CBC,<hex iv>") need the callback for the pass phrase.
Boolean secUtilPemDecode(const char* in, xui32 inLen, unsigned char* buf, xui32 bufLen,
                         xui32* readLen, PemCallBack callback, void* cbUserPtr);

#endif  // SEC_UTIL_H
