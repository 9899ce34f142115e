// Buffered standard streams of the database client: a thin wrapper over the
// system's FILE streams (which do their own locking), used for trace and
// configuration files and for error output. The printf engine writes to a
// stream through acpStdWrite.
#ifndef ACP_STD_H
#define ACP_STD_H

#include <cstdio>

#include "acpStr.h"
#include "acpTypes.h"

struct acp_std_file_t {
  FILE* mFP;
};

// The process-wide wrappers of standard input, output and error; every call
// points the wrapper at the system's stream again and returns it.
acp_std_file_t* acpStdGetStdin();
acp_std_file_t* acpStdGetStdout();
acp_std_file_t* acpStdGetStderr();

// Opens aPath (a path not NUL-terminated within 4096 bytes is cut there; null
// is "") with an fopen mode text ("r", "w", "a", "rt", "r+", ...): 0 or the
// open's errno.
acp_rc_t acpStdOpen(acp_std_file_t* aFile, const acp_char_t* aPath, const acp_char_t* aMode);
// Clears the error indicator, then closes: 0 or errno.
acp_rc_t acpStdClose(acp_std_file_t* aFile);
// Flushes buffered output: 0 or errno.
acp_rc_t acpStdFlush(acp_std_file_t* aFile);
void acpStdClearError(acp_std_file_t* aFile);
// The stream's error indicator (0 when clear).
acp_rc_t acpStdGetError(acp_std_file_t* aFile);
// Stores whether the end-of-file indicator is set; returns 0.
acp_rc_t acpStdIsEOF(acp_std_file_t* aFile, acp_bool_t* aIsEOF);
acp_bool_t acpStdIsTTY(acp_std_file_t* aFile);
// Stores the current position (-1 on failure) in *aPosition (when not null);
// errno when the position is -1.
acp_rc_t acpStdTell(acp_std_file_t* aFile, acp_offset_t* aPosition);
// Seeks (SEEK_SET, SEEK_CUR, SEEK_END) and stores the resulting absolute
// position in *aPosition (when not null): 0 or errno.
acp_rc_t acpStdSeek(acp_std_file_t* aFile, acp_offset_t aOffset, acp_sint32_t aWhence,
                    acp_offset_t* aPosition);

// One byte: 0; at end of input or on error the errno of a failed read, else
// 40033.
acp_rc_t acpStdGetByte(acp_std_file_t* aFile, acp_byte_t* aByte);
acp_rc_t acpStdGetChar(acp_std_file_t* aFile, acp_char_t* aChar);
// Push back / write the low 8 bits of aByte: 0 or errno (EIO when the
// system gives none).
acp_rc_t acpStdUngetByte(acp_std_file_t* aFile, acp_sint32_t aByte);
acp_rc_t acpStdPutByte(acp_std_file_t* aFile, acp_sint32_t aByte);
acp_rc_t acpStdPutChar(acp_std_file_t* aFile, acp_char_t aChar);

// Reads at most aSize - 1 bytes up to and including a newline into aBuffer,
// NUL-terminated: 0 when something was read; otherwise the stream's error
// indicator, which is 0 at a clean end of file (test acpStdIsEOF then).
acp_rc_t acpStdGetCString(acp_std_file_t* aFile, acp_char_t* aBuffer, acp_size_t aSize);
// Writes aText byte by byte up to its NUL or aMaxLen bytes (0 writes
// nothing), counting them in *aWritten (when not null): 0, or the stream's
// error indicator when a write fails.
acp_rc_t acpStdPutCString(acp_std_file_t* aFile, const acp_char_t* aText, acp_size_t aMaxLen,
                          acp_size_t* aWritten);
// Reads whole records: 0 when all aCount were read, 40033 at end of file,
// else the stream's error indicator; *aRead (when not null) gets the count.
acp_rc_t acpStdRead(acp_std_file_t* aFile, void* aBuffer, acp_size_t aSize, acp_size_t aCount,
                    acp_size_t* aRead);
// Writes whole records: 0 when all were written, else 1; *aWritten (when not
// null) gets the count.
acp_rc_t acpStdWrite(acp_std_file_t* aFile, const void* aBuffer, acp_size_t aSize,
                     acp_size_t aCount, acp_size_t* aWritten);

// Reads one whole line (newline included) into aStr, growing an own buffer in
// steps of mExtendSize:
// - a string without buffer gets one of mSize bytes (mSize > 0) or of
//   mExtendSize bytes (mSize 0, mExtendSize > 0); otherwise 12;
// - a constant string (mSize -1) is refused with 13; a caller's buffer
//   (mSize below -1) is filled but never grown;
// - 0 with the line; a last line without newline also ends the call with 0;
// - 40033 with length 0 at end of file when nothing was read;
// - 40035 when the line does not fit and the buffer cannot grow (the buffer
//   then holds the part read, NUL-terminated);
// - after a stream error mLength is -1 and the result is the read's errno
//   (EIO when none); acpStdGetError tells the stream's indicator.
acp_rc_t acpStdGetString(acp_std_file_t* aFile, acp_str_t* aStr);

#endif  // ACP_STD_H
