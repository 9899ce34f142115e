// Compression of protocol payloads in the LZO1X stream format.
//
// The stream is a sequence of instructions, each a literal run or a match
// (a copy of earlier output at a distance of up to 49151 bytes), ended by
// the three bytes 0x11 0x00 0x00. The compressor is an LZO1X-1 style greedy
// matcher over a 4096-entry dictionary kept in the caller's work memory; any
// LZO1X decoder reads its output. The decoder reads every valid LZO1X
// stream, whichever compressor wrote it.
//
// Both calls keep no state and may run in any thread at the same time
// (each caller with its own work memory).
#ifndef ACL_COMPRESS_H
#define ACL_COMPRESS_H

#include "acpTypes.h"

// Bytes of work memory that aclCompress needs.
constexpr acp_size_t ACL_COMPRESSION_WORK_SIZE = 32768;

// Largest output of aclCompress for aSrcLen input bytes (a literal run plus
// its length bytes and the end marker); a destination of this size never
// gives 22.
constexpr acp_size_t aclCompressBound(acp_size_t aSrcLen) { return aSrcLen + aSrcLen / 255 + 16; }

// Compresses aSrcLen bytes of aSrcBuf into aDestBuf. 0 with the stream's
// length in *aResultLen; 22 (nothing useful in aDestBuf) when the stream does
// not fit aDestLen bytes, when a pointer is null (a buffer of length 0 may
// be null), or when aSrcLen is 4 GiB
// or more. Never writes beyond aDestBuf + aDestLen. aWorkMem must hold
// ACL_COMPRESSION_WORK_SIZE bytes.
acp_rc_t aclCompress(const void* aSrcBuf, acp_size_t aSrcLen, void* aDestBuf, acp_size_t aDestLen,
                     acp_size_t* aResultLen, void* aWorkMem);

// Decodes the LZO1X stream of aSrcLen bytes into aDestBuf. 0 with the decoded
// length in *aResultLen; 22 when the stream is malformed (an unknown or
// truncated instruction, a match reaching before the start of the output),
// when the output would exceed aDestLen bytes, when the end marker is not
// exactly at the end of the input, or for a null pointer. Input, output and
// look-behind are bounds-checked before every copy; on 22 the destination
// may hold a partial result.
acp_rc_t aclDecompress(const void* aSrcBuf, acp_size_t aSrcLen, void* aDestBuf, acp_size_t aDestLen,
                       acp_size_t* aResultLen);

#endif  // ACL_COMPRESS_H
