/*
 * Wraps the container library's MD5 routines: init, update and final pass straight through,
 * zero-length updates are skipped, and the one-shot form runs all three on a stack record.
 */
#include "SecMD5.h"

namespace {
unsigned char g_secMD5Result[16];
}  // namespace

void secMD5Init(MD5state_st* c) { genMD5Init(c); }

void secMD5Update(MD5state_st* c, const void* data, xui32 len) {
  if (len == 0) return;
  genMD5Update(c, data, len);
}

void secMD5Final(unsigned char* md, MD5state_st* c) { genMD5Final(c, md); }

unsigned char* secMD5(const unsigned char* data, xui32 data_len, unsigned char* md) {
  if (md == nullptr) md = g_secMD5Result;
  MD5state_st c;
  secMD5Init(&c);
  secMD5Update(&c, data, data_len);
  secMD5Final(md, &c);
  return md;
}
