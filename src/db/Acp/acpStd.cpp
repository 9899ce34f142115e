// Buffered standard streams over the system's FILE streams.
#include "acpStd.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "acpErrno.h"
#include "acpMem.h"
#include "acpPath.h"

namespace {

// Records handed out by the acpStdGet* accessors; each call points its record at the current C
// stream again.
acp_std_file_t gAcpStdin = {nullptr};
acp_std_file_t gAcpStdout = {nullptr};
acp_std_file_t gAcpStderr = {nullptr};

// errno of a failed call, never 0.

}  // namespace

acp_std_file_t* acpStdGetStdin() {
  gAcpStdin.mFP = stdin;
  return &gAcpStdin;
}

acp_std_file_t* acpStdGetStdout() {
  gAcpStdout.mFP = stdout;
  return &gAcpStdout;
}

acp_std_file_t* acpStdGetStderr() {
  gAcpStderr.mFP = stderr;
  return &gAcpStderr;
}

acp_rc_t acpStdOpen(acp_std_file_t* aFile, const acp_char_t* aPath, const acp_char_t* aMode) {
  acp_path_pool_t sPool;
  acpPathPoolInit(&sPool);
  const acp_char_t* sPath = nullptr;
  // The path goes through a path pool before fopen, and the pool is released on every path. When
  // fopen fails, mFP is null and its errno is returned.
  acp_rc_t sRC = acpPathPoolGetPath(&sPool, aPath, &sPath);
  if (sRC == ACP_RC_SUCCESS) {
    aFile->mFP = fopen(sPath, aMode);
    sRC = aFile->mFP == nullptr ? acpLastErrno() : ACP_RC_SUCCESS;
  }
  acpPathPoolFinal(&sPool);
  return sRC;
}

acp_rc_t acpStdClose(acp_std_file_t* aFile) {
  // Errors are cleared before fclose; mFP is set to null only when fclose succeeds.
  clearerr(aFile->mFP);
  if (fclose(aFile->mFP) != 0) {
    return acpLastErrno();
  }
  aFile->mFP = nullptr;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpStdFlush(acp_std_file_t* aFile) {
  return fflush(aFile->mFP) == 0 ? ACP_RC_SUCCESS : acpLastErrno();
}

void acpStdClearError(acp_std_file_t* aFile) { clearerr(aFile->mFP); }

// Returns ferror's flag (non-zero when the stream has an error), not an errno.
acp_rc_t acpStdGetError(acp_std_file_t* aFile) { return ferror(aFile->mFP); }

acp_rc_t acpStdIsEOF(acp_std_file_t* aFile, acp_bool_t* aIsEOF) {
  *aIsEOF = feof(aFile->mFP) != 0 ? ACP_TRUE : ACP_FALSE;
  return ACP_RC_SUCCESS;
}

acp_bool_t acpStdIsTTY(acp_std_file_t* aFile) {
  return isatty(fileno(aFile->mFP)) == 1 ? ACP_TRUE : ACP_FALSE;
}

acp_rc_t acpStdTell(acp_std_file_t* aFile, acp_offset_t* aPosition) {
  const acp_offset_t sPosition = ftello(aFile->mFP);
  // The position is stored even when it is -1, and then the errno is returned.
  if (aPosition != nullptr) *aPosition = sPosition;
  return sPosition == -1 ? acpLastErrno() : ACP_RC_SUCCESS;
}

acp_rc_t acpStdSeek(acp_std_file_t* aFile, acp_offset_t aOffset, acp_sint32_t aWhence,
                    acp_offset_t* aPosition) {
  if (fseeko(aFile->mFP, aOffset, aWhence) != 0) {
    return acpLastErrno();
  }
  if (aPosition != nullptr) {
    // The new position is reported through acpStdTell, so its failure is returned even after a
    // successful seek.
    return acpStdTell(aFile, aPosition);
  }
  return ACP_RC_SUCCESS;
}

acp_rc_t acpStdGetByte(acp_std_file_t* aFile, acp_byte_t* aByte) {
  // errno is cleared so a stale value is not taken as this read's error. End of file, or an error
  // that set no errno, gives ACP_RC_EOF.
  errno = 0;
  const int sChar = fgetc(aFile->mFP);
  if (sChar == EOF) {
    return ferror(aFile->mFP) != 0 && errno != 0 ? errno : ACP_RC_EOF;
  }
  *aByte = static_cast<acp_byte_t>(sChar);
  return ACP_RC_SUCCESS;
}

acp_rc_t acpStdGetChar(acp_std_file_t* aFile, acp_char_t* aChar) {
  acp_byte_t sByte = 0;
  acp_rc_t sRC = acpStdGetByte(aFile, &sByte);
  if (sRC == ACP_RC_SUCCESS) *aChar = static_cast<acp_char_t>(sByte);
  return sRC;
}

acp_rc_t acpStdUngetByte(acp_std_file_t* aFile, acp_sint32_t aByte) {
  errno = 0;
  // Only the low byte is pushed back: -1 becomes 255 instead of the EOF value, which ungetc would
  // refuse.
  return ungetc(aByte & 0xFF, aFile->mFP) == EOF ? acpLastErrno() : ACP_RC_SUCCESS;
}

acp_rc_t acpStdPutByte(acp_std_file_t* aFile, acp_sint32_t aByte) {
  errno = 0;
  // Same low-byte masking: 0x141 is written as 0x41.
  return fputc(aByte & 0xFF, aFile->mFP) == EOF ? acpLastErrno() : ACP_RC_SUCCESS;
}

acp_rc_t acpStdPutChar(acp_std_file_t* aFile, acp_char_t aChar) {
  return acpStdPutByte(aFile, static_cast<acp_uint8_t>(aChar));
}

acp_rc_t acpStdGetCString(acp_std_file_t* aFile, acp_char_t* aBuffer, acp_size_t aSize) {
  // fgets takes an int size, so sizes above ACP_SINT32_MAX are clamped.
  const int sSize = aSize > static_cast<acp_size_t>(ACP_SINT32_MAX) ? ACP_SINT32_MAX
                                                                    : static_cast<int>(aSize);
  if (fgets(aBuffer, sSize, aFile->mFP) != nullptr) {
    return ACP_RC_SUCCESS;
  }
  return ferror(aFile->mFP);
}

acp_rc_t acpStdPutCString(acp_std_file_t* aFile, const acp_char_t* aText, acp_size_t aMaxLen,
                          acp_size_t* aWritten) {
  acp_size_t sCount = 0;
  acp_rc_t sRC = ACP_RC_SUCCESS;
  // Stops after aMaxLen bytes or at the first NUL, whichever comes first; *aWritten counts the
  // bytes fputc accepted.
  for (; sCount < aMaxLen && aText[sCount] != '\0'; sCount++) {
    if (fputc(static_cast<acp_uint8_t>(aText[sCount]), aFile->mFP) == EOF) {
      sRC = ferror(aFile->mFP);
      break;
    }
  }
  if (aWritten != nullptr) *aWritten = sCount;
  return sRC;
}

acp_rc_t acpStdRead(acp_std_file_t* aFile, void* aBuffer, acp_size_t aSize, acp_size_t aCount,
                    acp_size_t* aRead) {
  const acp_size_t sRead = fread(aBuffer, aSize, aCount, aFile->mFP);
  if (aRead != nullptr) *aRead = sRead;
  // Success only when every item was read. A short count is EOF when the stream reached end of
  // file, else ferror's flag.
  if (sRead == aCount) {
    return ACP_RC_SUCCESS;
  }
  if (feof(aFile->mFP) != 0) {
    return ACP_RC_EOF;
  }
  return ferror(aFile->mFP);
}

acp_rc_t acpStdWrite(acp_std_file_t* aFile, const void* aBuffer, acp_size_t aSize,
                     acp_size_t aCount, acp_size_t* aWritten) {
  const acp_size_t sWritten = fwrite(aBuffer, aSize, aCount, aFile->mFP);
  if (aWritten != nullptr) *aWritten = sWritten;
  return sWritten == aCount ? ACP_RC_SUCCESS : 1;
}

acp_rc_t acpStdGetString(acp_std_file_t* aFile, acp_str_t* aStr) {
  // mSize -1 marks constant text, which is never written.
  if (aStr->mSize == -1) {
    return ACP_RC_EACCES;  // constant text: not ours to write
  }
  if (aStr->mString == nullptr) {
    // A missing buffer is allocated with mSize when positive, otherwise with mExtendSize; with
    // neither there is no size to use, and ENOMEM is returned.
    acp_sint32_t sSize = 0;
    if (aStr->mSize > 0) {
      sSize = aStr->mSize;
    } else if (aStr->mSize == 0 && aStr->mExtendSize > 0) {
      sSize = aStr->mExtendSize;
    } else {
      return ACP_RC_ENOMEM;
    }
    void* sBuf = nullptr;
    if (acpMemCalloc(&sBuf, 1, static_cast<acp_size_t>(sSize)) != ACP_RC_SUCCESS) {
      return ACP_RC_ENOMEM;
    }
    aStr->mString = static_cast<acp_char_t*>(sBuf);
    aStr->mSize = sSize;
  }
  // Only a buffer with a positive mSize may be grown below; a capacity of 0 leaves no room even
  // for the NUL.
  const bool sOwned = aStr->mSize > 0;
  acp_size_t sCapacity = static_cast<acp_size_t>(acpStrGetBufferSize(aStr));
  if (sCapacity == 0) {
    return ACP_RC_ENOMEM;
  }

  acp_size_t sLength = 0;
  // Starts empty, so an immediate end of file leaves an empty string with ACP_RC_EOF.
  aStr->mString[0] = '\0';
  for (;;) {
    // fgets needs room for one byte and the NUL to make progress.
    if (sCapacity - sLength >= 2) {
      errno = 0;
      const acp_size_t sRoom = sCapacity - sLength;
      const int sAsk = sRoom > static_cast<acp_size_t>(ACP_SINT32_MAX) ? ACP_SINT32_MAX
                                                                      : static_cast<int>(sRoom);
      if (fgets(aStr->mString + sLength, sAsk, aFile->mFP) == nullptr) {
        if (ferror(aFile->mFP) != 0) {
          const acp_rc_t sRC = acpLastErrno();
          aStr->mString[sLength] = '\0';
          // After a read error the text read so far stays terminated, but mLength is -1.
          aStr->mLength = -1;
          return sRC;
        }
        // End of file: a last line without newline ends here.
        aStr->mString[sLength] = '\0';
        aStr->mLength = static_cast<acp_sint32_t>(sLength);
        return sLength == 0 ? ACP_RC_EOF : ACP_RC_SUCCESS;
      }
      // strlen measures what this fgets added; an embedded NUL makes it shorter than what was
      // actually read.
      sLength += strlen(aStr->mString + sLength);
      aStr->mLength = static_cast<acp_sint32_t>(sLength);
      if (sLength > 0 && aStr->mString[sLength - 1] == '\n') {
        return ACP_RC_SUCCESS;
      }
      if (sCapacity - sLength >= 2) {
        continue;  // an embedded NUL cut the read short; read on
      }
    }
    // Grow an own buffer to the next multiple of the extend size.
    if (!sOwned || aStr->mExtendSize <= 0) {
      // A buffer that may not grow, or has no extend size, ends with ETRUNC while holding a
      // terminated partial line and its length.
      return ACP_RC_ETRUNC;
    }
    const acp_uint64_t sStep = static_cast<acp_uint64_t>(aStr->mExtendSize);
    // Rounds up to the next multiple strictly above mSize: mSize 100 with extend size 64 gives
    // 128, and mSize 128 gives 192.
    const acp_uint64_t sNewSize = (static_cast<acp_uint64_t>(aStr->mSize) + 1 + sStep - 1) / sStep * sStep;
    if (sNewSize > static_cast<acp_uint64_t>(ACP_SINT32_MAX)) {
      return ACP_RC_ETRUNC;
    }
    void* sBuf = aStr->mString;
    // On realloc failure the old buffer, with the partial line, stays in aStr.
    if (acpMemRealloc(&sBuf, sNewSize) != ACP_RC_SUCCESS) {
      return ACP_RC_ETRUNC;
    }
    aStr->mString = static_cast<acp_char_t*>(sBuf);
    aStr->mSize = static_cast<acp_sint32_t>(sNewSize);
    sCapacity = sNewSize;
  }
}
