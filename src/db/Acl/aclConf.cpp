// Configuration loader: the file copy, the load and the error reports.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "acpMem.h"
#include "acpStrBuffer.h"
#include "aclConfPrivate.h"

const acp_char_t* const gAclConfTypeName[ACL_CONF_TYPE_MAX] = {
    "NONE",   "BOOLEAN", "SIGNED INTEGER", "UNSIGNED INTEGER", "SIGNED LONG INTEGER", "UNSIGNED LONG INTEGER",
    "STRING", "CONTAINER", "UNNAMED CONTAINER"};

namespace {

// Indexed by aclConfErrorType; the content texts start with a space because aclConfError writes
// them after the key path, and the duplicated and mismatch texts carry a format argument that is
// filled there.
const acp_char_t* const sErrorText[] = {"syntax error", "invalid token", "unexpected token", "parse failure",
                                        " unknown", " duplicated (line %d)", " unknown type", " type mismatch (%s)",
                                        " too many value", " value overflow", "depth overflow"};

// Reads the whole file into a buffer one byte larger than the file, with a
// line feed after the last byte when the file does not end in one.
acp_rc_t sReadFile(aclConfContext* aContext, const std::string& aPath) {
  const int sFd = open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (sFd < 0) return errno;
  acp_rc_t sRC = 0;
  // The size comes from seeking to the end, so the descriptor must be rewound before reading.
  const off_t sSize = lseek(sFd, 0, SEEK_END);
  void* sBuffer = nullptr;
  if (sSize < 0) {
    sRC = errno;
  } else if (sSize > INT32_MAX - 1) {
    sRC = 12;
  } else if (sSize == 0) {
    sRC = ACP_RC_EOF;
  } else if (lseek(sFd, 0, SEEK_SET) < 0) {
    sRC = errno;
  } else if ((sRC = acpMemAlloc(&sBuffer, static_cast<acp_size_t>(sSize) + 1)) == 0) {
    ssize_t sRead;
    do {
      // One read is issued and retried only on EINTR; a read returning fewer bytes than the file
      // size fails with 4 instead of reading on.
      sRead = read(sFd, sBuffer, static_cast<size_t>(sSize));
    } while (sRead < 0 && errno == EINTR);
    if (sRead < 0) {
      sRC = errno;
    } else if (sRead == 0) {
      sRC = ACP_RC_EOF;
    } else if (sRead < sSize) {
      sRC = 4;
    }
    if (sRC != 0) {
      acpMemFree(sBuffer);
      sBuffer = nullptr;
    }
  }
  close(sFd);
  if (sRC != 0) return sRC;
  acp_char_t* sText = static_cast<acp_char_t*>(sBuffer);
  acp_sint32_t sLast = static_cast<acp_sint32_t>(sSize) - 1;
  // The spare byte takes a line feed only when the file lacks one: "a=1" (size 3) gets text[3] =
  // '\n' and mLimit at index 3; no NUL is written, so mLimit alone marks the end.
  if (sText[sLast] != '\n') sText[++sLast] = '\n';
  aContext->mBuffer = sText;
  aContext->mBufferSize = static_cast<acp_sint32_t>(sSize) + 1;
  aContext->mLimit = sText + sLast;
  aContext->mCursor = sText;
  return 0;
}

// KEYS: the key texts of entries 0 to aLast joined by '.', upper-cased, at
// most 64 characters.
void sKeyPath(aclConfContext* aContext, acp_sint32_t aLast, acp_str_t* aOut) {
  for (acp_sint32_t i = 0; i <= aLast && i < ACL_CONF_DEPTH_MAX; i++) {
    acp_str_t* sKey = &aContext->mKey[i].mKey;
    if (i > 0) (void)acpStrCatBuffer(aOut, ".", 1);
    if (sKey->mString != nullptr) (void)acpStrCatBuffer(aOut, sKey->mString, acpStrGetLength(sKey));
  }
  (void)acpStrUpper(aOut);
}

}  // namespace

void aclConfError(aclConfContext* aContext, const aclConfToken* aToken, aclConfErrorType aError) {
  // Content errors leave mRC alone so parsing continues past the skipped value; every other kind,
  // including codes outside the enum, sets 22 even when there is no callback.
  const bool sContent = aError >= ACL_CONF_ERR_UNKNOWN_KEY && aError <= ACL_CONF_ERR_VALUE_OVERFLOW;
  if (!sContent) aContext->mRC = 22;
  if (aContext->mErrorCallback == nullptr) return;
  const acp_sint32_t sLine = aToken != nullptr ? aToken->mLine : aContext->mLine;
  acp_char_t sMessageBuffer[257];
  acp_str_t sMessage;
  acpStrInitBorrowed(&sMessage, sMessageBuffer, sizeof(sMessageBuffer));
  (void)acpStrCpyFormat(&sMessage, "%S:%d: ", aContext->mFilePath, sLine);
  // Codes outside the table get a generic text, which keeps the sErrorText index in range.
  if (aError < ACL_CONF_ERR_SYNTAX_ERROR || aError > ACL_CONF_ERR_DEPTH_OVERFLOW) {
    (void)acpStrCatBuffer(&sMessage, "error", 5);
  } else if (!sContent) {
    (void)acpStrCatFormat(&sMessage, "%s", sErrorText[aError]);
  } else {
    acp_char_t sKeysBuffer[65];
    acp_str_t sKeys;
    acpStrInitBorrowed(&sKeys, sKeysBuffer, sizeof(sKeysBuffer));
    const bool sThroughKey = aError == ACL_CONF_ERR_UNKNOWN_KEY || aError == ACL_CONF_ERR_DUPLICATED_KEY;
    // For an unknown or duplicated key the path runs through the key just read at mDepth; for the
    // other kinds it stops at the enclosing key.
    sKeyPath(aContext, sThroughKey ? aContext->mDepth : aContext->mDepth - 1, &sKeys);
    (void)acpStrCatBuffer(&sMessage, sKeysBuffer, acpStrGetLength(&sKeys));
    if (aError == ACL_CONF_ERR_DUPLICATED_KEY) {
      (void)acpStrCatFormat(&sMessage, sErrorText[aError], aContext->mCurrentDef[aContext->mDepth]->mLineFound);
    } else if (aError == ACL_CONF_ERR_TYPE_MISMATCH) {
      // The mismatch names the type of the row one level up, and an out-of-range or missing type
      // falls back to "NONE".
      const acl_conf_def_t* sDef = aContext->mDepth > 0 ? aContext->mCurrentDef[aContext->mDepth - 1] : nullptr;
      const acp_sint32_t sType = sDef != nullptr ? sDef->mType : ACL_CONF_TYPE_NONE;
      (void)acpStrCatFormat(&sMessage, sErrorText[aError],
                            gAclConfTypeName[sType >= 0 && sType < ACL_CONF_TYPE_MAX ? sType : 0]);
    } else {
      (void)acpStrCatFormat(&sMessage, "%s", sErrorText[aError]);
    }
  }
  aContext->mCallbackResult = aContext->mErrorCallback(aContext->mFilePath, sLine, &sMessage, aContext->mUserContext);
  // A non-zero reply overwrites any earlier 22 with 125, while mCallbackResult keeps the latest
  // reply.
  if (aContext->mCallbackResult != 0) aContext->mRC = 125;
}

acp_rc_t aclConfLoad(acp_str_t* aPath, acl_conf_def_t* aDef, acl_conf_set_callback_t aDefaultCallback,
                     acl_conf_err_callback_t aErrorCallback, acp_sint32_t* aCallbackResult, void* aContext) {
  if (aPath == nullptr || aDef == nullptr) return 22;
  if (aPath->mString == nullptr || acpStrGetLength(aPath) <= 0) return 14;
  aclConfContext sCtx = {};
  sCtx.mFilePath = aPath;
  sCtx.mLine = 1;
  sCtx.mDefaultCallback = aDefaultCallback;
  sCtx.mErrorCallback = aErrorCallback;
  sCtx.mUserContext = aContext;
  sCtx.mBaseDef[0] = aDef;
  // Each key entry starts as an empty constant string, so path building and callbacks see valid
  // text at levels not yet reached.
  for (acl_conf_key_t& sKey : sCtx.mKey) acpStrSetConstCStringWithLen(&sKey.mKey, "", 0);
  const acp_rc_t sFileRC =
      sReadFile(&sCtx, std::string(aPath->mString, static_cast<size_t>(acpStrGetLength(aPath))));
  // A file failure returns before aclConfInitDef, so the tables are untouched and sReadFile has
  // already freed its buffer.
  if (sFileRC != 0) return sFileRC;
  aclConfInitDef(aDef);
  aclConfParseFile(&sCtx);
  // Defaults are applied only when the parse ended cleanly at the END token.
  if (sCtx.mRC == 0 && sCtx.mTokenID == ACL_CONF_TOKEN_END) aclConfFinalDef(&sCtx, aDef);
  acpMemFree(sCtx.mBuffer);
  // Written on every path after the read, whether the load succeeded or not.
  if (aCallbackResult != nullptr) *aCallbackResult = sCtx.mCallbackResult;
  return sCtx.mRC;
}
