// Output sinks of the printf engine (buffer and stream) and its front ends.
#include <cstring>

#include "acpPrintfPrivate.h"

namespace {

// Size of the stack buffer acpVfprintf stages stream output in; longer runs bypass it.
constexpr acp_size_t STREAM_STAGING_SIZE = 128;
const acp_char_t NULL_TEXT[] = "(null)";
// Length of NULL_TEXT without its NUL: the six characters a null run writes.
constexpr acp_size_t NULL_TEXT_LENGTH = 6;

// ---------------------------------------------------------------------------
// Buffer sink

acp_rc_t acpPrintfPutChrToBuffer(acpPrintfOutput* aOutput, acp_char_t aChar) {
  // Characters past the buffer are dropped but still counted, so mWritten ends as the full text
  // length that acpVsnprintfSize reports.
  if (aOutput->mWritten < aOutput->mBufferSize) {
    aOutput->mBuffer[aOutput->mWritten] = aChar;
  }
  aOutput->mWritten++;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpPrintfPutStrToBuffer(acpPrintfOutput* aOutput, const acp_char_t* aStr, acp_size_t aLen) {
  if (aStr == nullptr) {
    aStr = NULL_TEXT;
    aLen = NULL_TEXT_LENGTH;
  }
  if (aOutput->mWritten < aOutput->mBufferSize) {
    const acp_size_t sRoom = aOutput->mBufferSize - aOutput->mWritten;
    // Copies only what fits; e.g. a 10-byte run with 4 bytes of room stores 4, while mWritten
    // still grows by 10.
    memcpy(aOutput->mBuffer + aOutput->mWritten, aStr, aLen < sRoom ? aLen : sRoom);
  }
  aOutput->mWritten += aLen;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpPrintfPutPadToBuffer(acpPrintfOutput* aOutput, acp_char_t aChar, acp_sint32_t aCount) {
  // A count of 0 or less writes nothing and leaves mWritten unchanged.
  if (aCount <= 0) {
    return ACP_RC_SUCCESS;
  }
  const acp_size_t sCount = static_cast<acp_size_t>(aCount);
  if (aOutput->mWritten < aOutput->mBufferSize) {
    const acp_size_t sRoom = aOutput->mBufferSize - aOutput->mWritten;
    memset(aOutput->mBuffer + aOutput->mWritten, aChar, sCount < sRoom ? sCount : sRoom);
  }
  aOutput->mWritten += sCount;
  return ACP_RC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Stream sink

acp_rc_t sWriteToFile(acpPrintfOutput* aOutput, const acp_char_t* aData, acp_size_t aLen) {
  if (aLen == 0) {
    return ACP_RC_SUCCESS;
  }
  acp_size_t sWritten = 0;
  (void)acpStdWrite(&aOutput->mFile, aData, 1, aLen, &sWritten);
  // The return code of acpStdWrite is ignored; a short count alone is the failure, reported as
  // ACP_RC_EOF.
  return sWritten == aLen ? ACP_RC_SUCCESS : ACP_RC_EOF;
}

acp_rc_t sFlushFile(acpPrintfOutput* aOutput) {
  const acp_size_t sStaged = aOutput->mBufferWritten;
  // The staging count is cleared before the write, so after a failed write the staged bytes are
  // dropped, not written again.
  aOutput->mBufferWritten = 0;
  return sWriteToFile(aOutput, aOutput->mBuffer, sStaged);
}

acp_rc_t acpPrintfPutChrToFile(acpPrintfOutput* aOutput, acp_char_t aChar) {
  // A full staging buffer is written out before the next character goes in.
  if (aOutput->mBufferWritten + 1 > aOutput->mBufferSize) {
    acp_rc_t sRC = sFlushFile(aOutput);
    if (sRC != ACP_RC_SUCCESS) return sRC;
  }
  aOutput->mBuffer[aOutput->mBufferWritten++] = aChar;
  aOutput->mWritten++;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpPrintfPutStrToFile(acpPrintfOutput* aOutput, const acp_char_t* aStr, acp_size_t aLen) {
  if (aStr == nullptr) {
    aStr = NULL_TEXT;
    aLen = NULL_TEXT_LENGTH;
  }
  // A run that does not fit first flushes what is staged, keeping the output in order.
  if (aOutput->mBufferWritten + aLen > aOutput->mBufferSize) {
    acp_rc_t sRC = sFlushFile(aOutput);
    if (sRC != ACP_RC_SUCCESS) return sRC;
    // A run longer than the whole staging buffer is written directly; e.g. a 300-byte run never
    // passes through the 128 bytes of staging. mWritten grows only when that write succeeds.
    if (aLen > aOutput->mBufferSize) {
      sRC = sWriteToFile(aOutput, aStr, aLen);
      if (sRC == ACP_RC_SUCCESS) aOutput->mWritten += aLen;
      return sRC;
    }
  }
  memcpy(aOutput->mBuffer + aOutput->mBufferWritten, aStr, aLen);
  aOutput->mBufferWritten += aLen;
  aOutput->mWritten += aLen;
  return ACP_RC_SUCCESS;
}

acp_rc_t acpPrintfPutPadToFile(acpPrintfOutput* aOutput, acp_char_t aChar, acp_sint32_t aCount) {
  // Pad pieces are split into chunks of the free staging room, with a flush each time the buffer
  // is full.
  acp_size_t sLeft = aCount > 0 ? static_cast<acp_size_t>(aCount) : 0;
  while (sLeft > 0) {
    if (aOutput->mBufferWritten == aOutput->mBufferSize) {
      acp_rc_t sRC = sFlushFile(aOutput);
      if (sRC != ACP_RC_SUCCESS) return sRC;
    }
    const acp_size_t sRoom = aOutput->mBufferSize - aOutput->mBufferWritten;
    const acp_size_t sPiece = sLeft < sRoom ? sLeft : sRoom;
    memset(aOutput->mBuffer + aOutput->mBufferWritten, aChar, sPiece);
    aOutput->mBufferWritten += sPiece;
    aOutput->mWritten += sPiece;
    sLeft -= sPiece;
  }
  return ACP_RC_SUCCESS;
}

acp_rc_t sFormatToBuffer(acp_char_t* aBuffer, acp_size_t aSize, acp_size_t* aWritten,
                         const acp_char_t* aFormat, va_list aArgs) {
  acpPrintfOutput sOutput;
  memset(&sOutput, 0, sizeof(sOutput));
  sOutput.mBuffer = aBuffer;
  sOutput.mBufferSize = aSize;
  sOutput.mOp = &gAcpPrintfOutputOpToBuffer;
  const acp_rc_t sRC = acpPrintfCore(&sOutput, aFormat, aArgs);
  if (aSize > 0) {
    // The NUL goes at the end of the text or, when the text was cut, over the last byte kept; e.g.
    // "hello" in 4 bytes leaves "hel".
    aBuffer[sOutput.mWritten < aSize ? sOutput.mWritten : aSize - 1] = '\0';
  }
  // Set even on an engine error, to the length produced until then.
  if (aWritten != nullptr) *aWritten = sOutput.mWritten;
  if (sRC != ACP_RC_SUCCESS) return sRC;
  // Equality counts as cut, as the NUL needs a byte: "abcd" with aSize 4 gives ACP_RC_ETRUNC, and
  // with aSize 0 this result is always ACP_RC_ETRUNC.
  return sOutput.mWritten >= aSize ? ACP_RC_ETRUNC : ACP_RC_SUCCESS;
}

}  // namespace

const acpPrintfOutputOp gAcpPrintfOutputOpToBuffer = {acpPrintfPutChrToBuffer, acpPrintfPutStrToBuffer,
                                                      acpPrintfPutPadToBuffer};
const acpPrintfOutputOp gAcpPrintfOutputOpToFile = {acpPrintfPutChrToFile, acpPrintfPutStrToFile, acpPrintfPutPadToFile};

acp_rc_t acpVfprintf(acp_std_file_t* aFile, const acp_char_t* aFormat, va_list aArgs) {
  acp_char_t sStaging[STREAM_STAGING_SIZE];
  acpPrintfOutput sOutput;
  memset(&sOutput, 0, sizeof(sOutput));
  // The stream handle is copied into the sink; nothing is written back to the caller's record.
  sOutput.mFile = *aFile;
  sOutput.mBuffer = sStaging;
  sOutput.mBufferSize = sizeof(sStaging);
  sOutput.mOp = &gAcpPrintfOutputOpToFile;
  const acp_rc_t sRC = acpPrintfCore(&sOutput, aFormat, aArgs);
  // On an engine error the bytes still staged are not flushed.
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  // The final flush writes what is still staged; its result is the call's result.
  return sFlushFile(&sOutput);
}

acp_rc_t acpFprintf(acp_std_file_t* aFile, const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  const acp_rc_t sRC = acpVfprintf(aFile, aFormat, sArgs);
  va_end(sArgs);
  return sRC;
}

acp_rc_t acpVprintf(const acp_char_t* aFormat, va_list aArgs) {
  // Formats to the stream from acpStdGetStdout with the same 128-byte staging.
  return acpVfprintf(acpStdGetStdout(), aFormat, aArgs);
}

acp_rc_t acpPrintf(const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  const acp_rc_t sRC = acpVprintf(aFormat, sArgs);
  va_end(sArgs);
  return sRC;
}

acp_rc_t acpVsnprintfSize(acp_char_t* aBuffer, acp_size_t aSize, acp_size_t* aWritten,
                          const acp_char_t* aFormat, va_list aArgs) {
  return sFormatToBuffer(aBuffer, aSize, aWritten, aFormat, aArgs);
}

acp_rc_t acpVsnprintf(acp_char_t* aBuffer, acp_size_t aSize, const acp_char_t* aFormat,
                      va_list aArgs) {
  return sFormatToBuffer(aBuffer, aSize, nullptr, aFormat, aArgs);
}

acp_rc_t acpSnprintf(acp_char_t* aBuffer, acp_size_t aSize, const acp_char_t* aFormat, ...) {
  va_list sArgs;
  va_start(sArgs, aFormat);
  const acp_rc_t sRC = acpVsnprintf(aBuffer, aSize, aFormat, sArgs);
  va_end(sArgs);
  return sRC;
}
