// Base names, bounded appends and the end-of-file test of raw files.
#include "aciVa.h"

#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "aceAssert.h"
#include "acpCStr.h"
#include "acpPath.h"
#include "acpPrintf.h"

// Returns a pointer into aPathName itself, so the result lives as long as the caller's text.
const acp_char_t* aciVaBasename(const acp_char_t* aPathName) {
  const acp_size_t sLength = acpCStrLen(aPathName, ACP_PATH_MAX_LENGTH);
  if (sLength == 0) {
    return aPathName;
  }
  acp_sint32_t sIndex = 0;
  if (acpCStrFindCStr(aPathName, "/", &sIndex, static_cast<acp_sint32_t>(sLength),
                      ACP_CSTR_SEARCH_BACKWARD) != ACP_RC_SUCCESS) {
    return aPathName;
  }
  // sIndex is the position of the last "/": for "src/db/a.c" it is 6, giving "a.c".
  return aPathName + sIndex + 1;
}

acp_sint32_t aciVaAppendFormat(acp_char_t* aBuffer, acp_size_t aBufferSize, const acp_char_t* aFormat, ...) {
  const acp_size_t sLen = strlen(aBuffer);
  ACE_ASSERT(aBufferSize > sLen);
  va_list sArgs;
  va_start(sArgs, aFormat);
  // Formats only into the room left after the current text, so the existing text stays and the
  // result stays inside aBufferSize.
  const acp_rc_t sRC = acpVsnprintf(aBuffer + sLen, aBufferSize - sLen, aFormat, sArgs);
  va_end(sArgs);
  if (sRC != ACP_RC_SUCCESS) {
    return -1;
  }
  return static_cast<acp_sint32_t>(strlen(aBuffer));
}

acp_bool_t aciVaFdeof(acp_file_t* aFile) {
  acp_stat_t sStat;
  if (acpFileStat(aFile, &sStat) != ACP_RC_SUCCESS) {
    return ACP_TRUE;  // size unknown: nothing more can be counted on
  }
  // Reads the position without moving it; an unreadable offset counts as 0, so an empty file still
  // reports end of file.
  off_t sOffset = lseek(aFile->mHandle, 0, SEEK_CUR);
  if (sOffset < 0) {
    sOffset = 0;
  }
  return sOffset == sStat.mSize ? ACP_TRUE : ACP_FALSE;
}
