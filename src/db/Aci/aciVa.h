// Text helpers of the error manager and the catalogue functions.
#ifndef ACI_VA_H
#define ACI_VA_H

#include "acpFile.h"
#include "acpTypes.h"

// Pointer just after the last "/" of aPathName (searched over at most 4096
// characters), or aPathName itself when it has no "/" or is empty. A path
// ending in "/" gives the empty text after it.
const acp_char_t* aciVaBasename(const acp_char_t* aPathName);
// Appends formatted text (acpPrintf rules) after the NUL-terminated text in
// aBuffer of aBufferSize bytes. The current length must be below aBufferSize
// (else the assertion "aBufferSize > sLen" fails). Returns the new length,
// or -1 when formatting fails or the text had to be cut (the buffer then
// holds the cut text, NUL-terminated).
acp_sint32_t aciVaAppendFormat(acp_char_t* aBuffer, acp_size_t aBufferSize, const acp_char_t* aFormat, ...);
// ACP_TRUE when the raw file's current offset (0 when it cannot be read)
// equals its size, and when its status cannot be read at all; else
// ACP_FALSE.
acp_bool_t aciVaFdeof(acp_file_t* aFile);

#endif  // ACI_VA_H
