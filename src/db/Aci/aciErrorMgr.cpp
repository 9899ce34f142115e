// The per-thread error manager: recording, reading, clearing, dumping and
// registration of message tables.
#include "aciErrorMgr.h"

#include <assert.h>

#include <cerrno>
#include <cstring>

#include "aciErrorTemplate.h"
#include "aciVa.h"
#include "acpChar.h"
#include "acpMem.h"
#include "acpPrintf.h"
#include "acpStd.h"

// glibc declares its assertion reporter only when NDEBUG is not defined;
// this one is called in every build.
extern "C" void __assert_fail(const char* assertion, const char* file, unsigned int line,
                              const char* function) noexcept __attribute__((__noreturn__));

// Fixed texts are stored in place of a message when no template can be expanded. The last one
// answers a request for a code other than the thread's last error.
const acp_char_t* const ACI_MSG_NO_MESSAGE = "No Error Message Loaded";
const acp_char_t* const ACI_MSG_OUT_OF_BOUND = "Out of ErrorCode Bound";
const acp_char_t* const ACI_MSG_BAD_TEMPLATE = "Invalid Error-Formatted String";
const acp_char_t* const ACI_MSG_BAD_EXPANSION = "Invalid Error-Concatenation";
const acp_char_t* const ACI_MSG_NOT_LAST_ERROR = "Can't find Error Message";

// Process-wide message storage, one entry per section (written at module
// start only).
aci_error_factory_t aciErrorStorage[ACI_MAX_SECTIONS];

namespace {

// Each thread records into its own manager, so the getters below return what the calling thread
// last set.
thread_local aci_error_mgr_t gAciErrorMgr;

// Sections whose table the file loader allocated (and may free when the
// section is loaded again).
bool gLoadedTable[ACI_MAX_SECTIONS];

// One buffer of this size is allocated, zeroed and freed on every aciDump call.
constexpr acp_size_t DUMP_BUFFER_SIZE = 1048576;

// Copies a fixed text into a message, cut to the formatting limit.
void sSetFixedMessage(acp_char_t* aMessage, const acp_char_t* aText) {
  (void)acpSnprintf(aMessage, ACI_MAX_FORMAT_LEN, "%s", aText);
}

// The template of aErrorCode, or the fixed text that replaces it.
const acp_char_t* sFindTemplate(acp_uint32_t aErrorCode, const acp_char_t** aFixedText) {
  // The section is the top four bits of the code, and the index is the code's masked low part.
  const aci_error_factory_t& sSection = aciErrorStorage[aErrorCode >> 28];
  const acp_uint64_t sCount = sSection.MsbHeader.mHeader.ErrorCount;
  const acp_uint32_t sIndex = aErrorCode & ACI_E_INDEX_MASK;
  *aFixedText = nullptr;
  // A section never registered, or loaded from a file with a count of 0, has no message at all.
  if (sCount == 0 || sSection.MsgBuf == nullptr) {
    *aFixedText = ACI_MSG_NO_MESSAGE;
    return nullptr;
  }
  if (sIndex >= sCount) {
    *aFixedText = ACI_MSG_OUT_OF_BOUND;
    return nullptr;
  }
  const acp_char_t* sTemplate = sSection.MsgBuf[sIndex];
  // A null entry is left by a message file with fewer lines than its count, because the loader
  // zeroes the table before filling it.
  if (sTemplate == nullptr) {
    *aFixedText = ACI_MSG_NO_MESSAGE;
  }
  return sTemplate;
}

// Analyses and expands aTemplate with aArgs into aMessage (cleared first).
// False when the template is malformed (aMessage then holds that text).
bool sFormatMessage(acp_char_t* aMessage, const acp_char_t* aTemplate, va_list* aArgs) {
  aci_arg_info_t sArgInfo[ACI_ARGUMENT_SLOTS];
  // Analysis reads the arguments from the list into sArgInfo. A malformed template returns false
  // and leaves the bad-template text.
  if (aciGetArgumentInfo(aTemplate, sArgInfo, aArgs) != ACI_SUCCESS) {
    sSetFixedMessage(aMessage, ACI_MSG_BAD_TEMPLATE);
    return false;
  }
  // Clears ACI_MAX_ERROR_MSG_LEN bytes, so the destination must be at least that size. A failed
  // expansion still returns true, and callers then keep the bad-expansion text as the message.
  memset(aMessage, 0, ACI_MAX_ERROR_MSG_LEN);
  if (aciConcatErrorArg(aMessage, aTemplate, sArgInfo) != ACI_SUCCESS) {
    sSetFixedMessage(aMessage, ACI_MSG_BAD_EXPANSION);
  }
  return true;
}

// Resets the code, errno, tested flag, trail index and message. The file and line set by
// aciSetErrorFileLine and the trail entries themselves stay as they were.
void sClear(aci_error_mgr_t* aMgr) {
  aMgr->LastError = ACI_E_NO_ERROR;
  aMgr->LastSystemErrno = 0;
  aMgr->ErrorTested = 0;
  aMgr->ErrorIndex = 0;
  memset(aMgr->LastErrorMsg, 0, ACI_MAX_FORMAT_LEN);
}

// Frees a table that the file loader allocated for the section, before the
// section gets a new one.
void sReleaseLoadedTable(acp_uint32_t aSection) {
  aci_error_factory_t& sEntry = aciErrorStorage[aSection];
  // Frees only tables that the file loader made; a buffer given to aciRegistErrorFromBuffer stays
  // the caller's. The flag is cleared either way, so the next table is freed later only if the
  // loader sets it again.
  if (gLoadedTable[aSection] && sEntry.MsgBuf != nullptr) {
    for (acp_uint64_t i = 0; i < sEntry.MsbHeader.mHeader.ErrorCount; i++) acpMemFree(sEntry.MsgBuf[i]);
    acpMemFree(sEntry.MsgBuf);
  }
  gLoadedTable[aSection] = false;
}

// The message file stores its header fields big-endian; these reverse the byte order on every
// call.
inline acp_uint64_t sFromBigEndian64(acp_uint64_t aValue) { return __builtin_bswap64(aValue); }
inline acp_uint32_t sFromBigEndian32(acp_uint32_t aValue) { return __builtin_bswap32(aValue); }

}  // namespace

// ---------------------------------------------------------------------------
// Recording

aci_error_mgr_t* aciSetErrorCode(acp_uint32_t aErrorCode, ...) {
  // errno is read before any other call, so LastSystemErrno holds the value left by the failure
  // being recorded.
  const acp_sint32_t sErrno = errno;
  aci_error_mgr_t* sMgr = &gAciErrorMgr;
  sMgr->LastError = aErrorCode;
  sMgr->LastSystemErrno = sErrno;

  const acp_char_t* sFixed = nullptr;
  const acp_char_t* sTemplate = sFindTemplate(aErrorCode, &sFixed);
  // Without a template the variable arguments are never read, and the fixed text becomes the
  // message.
  if (sTemplate == nullptr) {
    sSetFixedMessage(sMgr->LastErrorMsg, sFixed);
    return sMgr;
  }
  va_list sArgs;
  va_start(sArgs, aErrorCode);
  (void)sFormatMessage(sMgr->LastErrorMsg, sTemplate, &sArgs);
  va_end(sArgs);
  return sMgr;
}

// The text goes in through "%s", so any percent signs in it are kept as they are and not expanded.
aci_error_mgr_t* aciSetErrorCodeAndMsg(acp_uint32_t aErrorCode, const acp_char_t* aErrorMsg) {
  const acp_sint32_t sErrno = errno;
  aci_error_mgr_t* sMgr = &gAciErrorMgr;
  sMgr->LastError = aErrorCode;
  sMgr->LastSystemErrno = sErrno;
  sSetFixedMessage(sMgr->LastErrorMsg, aErrorMsg);
  return sMgr;
}

void aciSetErrorFileLine(aci_error_mgr_t* aErrorMgr, const acp_char_t* aFile, acp_uint32_t aLine) {
  // Only the base name of the path is kept, cut to ACI_MAX_FILE_NAME_LEN.
  aErrorMgr->LastErrorLine = aLine;
  (void)acpSnprintf(aErrorMgr->LastErrorFile, ACI_MAX_FILE_NAME_LEN, "%s", aciVaBasename(aFile));
}

void aciSetClientErrorCode(aci_client_error_mgr_t* aErrorMgr, const aci_client_error_factory_t* aFactory,
                           acp_uint32_t aErrorCode, va_list aArgs) {
  aErrorMgr->mErrorCode = aErrorCode;
  // Uses the caller's factory table, not the registered sections.
  const aci_client_error_factory_t& sRow = aFactory[aErrorCode & ACI_E_INDEX_MASK];
  if (sRow.mErrorMsg == nullptr) {
    sSetFixedMessage(aErrorMgr->mErrorMessage, ACI_MSG_NO_MESSAGE);
    return;
  }
  va_list sArgs;
  // The copy is read instead of aArgs, so the caller can still use its list after this call.
  va_copy(sArgs, aArgs);
  const bool sAnalysed = sFormatMessage(aErrorMgr->mErrorMessage, sRow.mErrorMsg, &sArgs);
  va_end(sArgs);
  // A malformed template leaves mErrorState as it was.
  if (!sAnalysed) {
    return;
  }
  if (sRow.mErrorState != nullptr) {
    // At most five characters are copied and then terminated, so mErrorState needs room for six
    // bytes.
    const acp_size_t sLength = strnlen(sRow.mErrorState, 5);
    memcpy(aErrorMgr->mErrorState, sRow.mErrorState, sLength);
    aErrorMgr->mErrorState[sLength] = '\0';
  }
}

acp_sint32_t aciSetDebugInfo(const acp_char_t* aFile, acp_uint32_t aLine, const acp_char_t* aTestLine) {
  aci_error_mgr_t* sMgr = &gAciErrorMgr;
  // A set ErrorTested moves the index on before writing, so one slot is passed over. Example: at
  // index 2, the entry goes to slot 3 and the index ends at 4.
  if (sMgr->ErrorTested != 0) {
    sMgr->ErrorTested = 0;
    sMgr->ErrorIndex++;
  }
  // Once the trail is full, calls record nothing, and the index changes only through ErrorTested.
  if (sMgr->ErrorIndex < ACI_MAX_DEBUG_TRAIL) {
    const acp_uint32_t i = sMgr->ErrorIndex;
    (void)acpSnprintf(sMgr->TestLine[i], ACI_MAX_TEST_LINE_LEN, "ideSetErrorCode( %s )", aTestLine);
    (void)acpSnprintf(sMgr->ErrorFile[i], ACI_MAX_FILE_NAME_LEN, "%s", aFile);
    sMgr->ErrorLine[i] = aLine;
    sMgr->ErrorIndex++;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Reading and testing

aci_error_mgr_t* aciGetErrorMgr() { return &gAciErrorMgr; }
acp_uint32_t aciGetErrorCode() { return gAciErrorMgr.LastError; }
acp_sint32_t aciGetSystemErrno() { return gAciErrorMgr.LastSystemErrno; }
acp_uint32_t aciGetErrorLine() { return gAciErrorMgr.LastErrorLine; }
const acp_char_t* aciGetErrorFile() { return gAciErrorMgr.LastErrorFile; }

// The stored message belongs only to the last code; any other code gets the fixed not-found text
// instead of a stale message.
const acp_char_t* aciGetErrorMsg(acp_uint32_t aErrorCode) {
  return aErrorCode == gAciErrorMgr.LastError ? gAciErrorMgr.LastErrorMsg : ACI_MSG_NOT_LAST_ERROR;
}

ACI_RC aciFindErrorCode(acp_uint32_t aErrorCode) {
  return aErrorCode == gAciErrorMgr.LastError ? ACI_SUCCESS : ACI_FAILURE;
}

ACI_RC aciFindErrorAction(acp_uint32_t aAction) {
  // Compares only the action bits of the last code, so any code with that action matches.
  return (gAciErrorMgr.LastError & ACI_E_ACTION_MASK) == aAction ? ACI_SUCCESS : ACI_FAILURE;
}

ACI_RC aciIsFatal() { return aciFindErrorAction(ACI_E_ACTION_FATAL); }
ACI_RC aciIsAbort() { return aciFindErrorAction(ACI_E_ACTION_ABORT); }
ACI_RC aciIsIgnore() { return aciFindErrorAction(ACI_E_ACTION_IGNORE); }
ACI_RC aciIsRetry() { return aciFindErrorAction(ACI_E_ACTION_RETRY); }
ACI_RC aciIsRebuild() { return aciFindErrorAction(ACI_E_ACTION_REBUILD); }

acp_uint32_t aciGetErrorArgCount(acp_uint32_t aErrorCode) {
  const acp_char_t* sFixed = nullptr;
  const acp_char_t* sTemplate = sFindTemplate(aErrorCode, &sFixed);
  // Counts the placeholders in the template itself; a code without a template counts 0.
  return sTemplate == nullptr ? 0 : aciCountPlaceholders(sTemplate);
}

// ---------------------------------------------------------------------------
// Clearing

void aciClearError() { sClear(&gAciErrorMgr); }

void aciClearTSDError(aci_error_mgr_t* aIdErr) {
  // The report call does not return, so sClear never receives null.
  if (aIdErr == nullptr) {
    // The system library's own assertion report, also in builds without
    // assert().
    __assert_fail("aIdErr != ((void *)0)", __FILE__, __LINE__, __func__);
  }
  sClear(aIdErr);
}

acp_rc_t aciDump() {
  void* sMem = nullptr;
  // On allocation failure the code is returned, and the error is kept rather than cleared.
  const acp_rc_t sRC = acpMemCalloc(&sMem, 1, DUMP_BUFFER_SIZE);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  acp_char_t* sBuf = static_cast<acp_char_t*>(sMem);
  // The code is printed shifted right by 12 bits. Example: 0x12345678 prints as ERR-12345.
  aci_error_mgr_t* sMgr = &gAciErrorMgr;
  (void)acpSnprintf(sBuf, DUMP_BUFFER_SIZE, "ERR-%05X (%s:%d)[errno=%d] : %s\n", sMgr->LastError >> 12,
                    sMgr->LastErrorFile, sMgr->LastErrorLine, sMgr->LastSystemErrno, sMgr->LastErrorMsg);
  (void)acpFprintf(acpStdGetStderr(), "%s\n", sBuf);
  acpMemFree(sBuf);
  // Dumping consumes the error: the manager is cleared after printing.
  sClear(sMgr);
  return ACP_RC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Registration

acp_sint32_t aciRegistErrorFromBuffer(acp_uint64_t aSection, acp_uint32_t aVersionID,
                                      acp_uint64_t aErrorCount, acp_char_t** aErrorBuffer) {
  // Rejects a missing table or one whose first message is null. aErrorCount is stored as given.
  if (aErrorBuffer == nullptr || aErrorBuffer[0] == nullptr) {
    return -1;
  }
  // Takes the section from bits 28-31, the same bits sFindTemplate takes from a code.
  const acp_uint32_t sSection = static_cast<acp_uint32_t>((aSection >> 28) & 0xF);
  aci_error_factory_t& sEntry = aciErrorStorage[sSection];
  // Frees a table the loader made for this section first; the caller's buffer is not marked for
  // freeing.
  sReleaseLoadedTable(sSection);
  sEntry.MsbHeader.mHeader.DbVersionId = aVersionID;
  sEntry.MsbHeader.mHeader.Section = sSection;
  sEntry.MsbHeader.mHeader.ErrorCount = aErrorCount;
  sEntry.MsgBuf = aErrorBuffer;
  return 0;
}

acp_sint32_t aciRegistErrorMsb(const acp_char_t* aFileName) {
  if (aFileName == nullptr) {
    return -1;
  }
  acp_std_file_t sFile;
  if (acpStdOpen(&sFile, aFileName, "rt") != ACP_RC_SUCCESS) {
    return -1;
  }
  aci_error_msb_type_t sHeader;
  acp_size_t sRead = 0;
  if (acpStdRead(&sFile, &sHeader, sizeof(sHeader), 1, &sRead) != ACP_RC_SUCCESS || sRead != 1) {
    (void)acpStdClose(&sFile);
    return -1;
  }
  sHeader.mHeader.DbVersionId = sFromBigEndian32(sHeader.mHeader.DbVersionId);
  sHeader.mHeader.Section = sFromBigEndian32(sHeader.mHeader.Section);
  sHeader.mHeader.ErrorCount = sFromBigEndian64(sHeader.mHeader.ErrorCount);
  const acp_uint64_t sCount = sHeader.mHeader.ErrorCount;
  void* sMem = nullptr;
  // Rejects any version other than this one constant, a section past the storage, and a count
  // whose pointer table would overflow. A count of 0 allocates nothing and registers a null table,
  // which sFindTemplate treats as having no messages.
  if (sHeader.mHeader.DbVersionId != 0x05030000 || sHeader.mHeader.Section >= ACI_MAX_SECTIONS ||
      sCount == ACP_UINT64_MAX || sCount > SIZE_MAX / sizeof(acp_char_t*) ||
      (sCount > 0 && acpMemCalloc(&sMem, sCount, sizeof(acp_char_t*)) != ACP_RC_SUCCESS)) {
    (void)acpStdClose(&sFile);
    return -1;
  }
  acp_char_t** sTable = static_cast<acp_char_t**>(sMem);

  bool sFailed = false;
  acp_char_t sLine[1024];
  for (acp_uint64_t i = 0; i < sCount; i++) {
    sLine[0] = '\0';
    if (acpStdGetCString(&sFile, sLine, sizeof(sLine)) != ACP_RC_SUCCESS) {
      sFailed = true;  // a stream error
      break;
    }
    acp_size_t sLength = strlen(sLine);
    acp_bool_t sEOF = ACP_FALSE;
    (void)acpStdIsEOF(&sFile, &sEOF);
    // An empty read at end of file stops early and leaves the rest of the table null.
    if (sLength == 0 && sEOF == ACP_TRUE) {
      break;  // the file holds fewer lines than its count
    }
    // Strips one trailing whitespace character, such as the line's newline; any whitespace before
    // it stays.
    if (sLength > 0 && acpCharIsSpace(sLine[sLength - 1]) == ACP_TRUE) {
      sLine[--sLength] = '\0';
    }
    void* sText = nullptr;
    if (acpMemAlloc(&sText, sLength + 1) != ACP_RC_SUCCESS) {
      sFailed = true;
      break;
    }
    memcpy(sText, sLine, sLength + 1);
    sTable[i] = static_cast<acp_char_t*>(sText);
    // A last line with no newline sets end of file; it is stored before the loop ends.
    if (sEOF == ACP_TRUE) {
      break;
    }
  }
  (void)acpStdClose(&sFile);
  if (sFailed) {
    // Frees the strings read so far and the table, and the section keeps its previous messages.
    for (acp_uint64_t i = 0; i < sCount; i++) acpMemFree(sTable[i]);
    acpMemFree(sTable);
    return -1;
  }
  // Header and table change together, so a section never has a count
  // without its table.
  aci_error_factory_t& sEntry = aciErrorStorage[sHeader.mHeader.Section];
  // The previous loaded table is freed only now, after the new one is complete. The flag marks the
  // new table to be freed at the next registration.
  sReleaseLoadedTable(sHeader.mHeader.Section);
  sEntry.MsbHeader = sHeader;
  sEntry.MsgBuf = sTable;
  gLoadedTable[sHeader.mHeader.Section] = true;
  return 0;
}
