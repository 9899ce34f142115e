// Environment properties and the client configuration file: see
// ulnProperties.h.
#include "ulnProperties.h"

#include <cstring>
#include <initializer_list>

#include "aclConf.h"
#include "aclHashFunc.h"
#include "acpEnv.h"
#include "acpMem.h"
#include "acpPrintf.h"
#include "acpStd.h"
#include "acpStrBuffer.h"
#include "ulnConnAttribute.h"
#include "ulnConnString.h"

#define ULN_SOURCE "src/ul/uln/ulnProperties"

namespace {

// The two properties-file keys carry these IDs, and ulnPropertiesCallbackString picks its target
// by comparing the reported key's mID against them.
constexpr acp_sint32_t kPropertyUnixdomain = 100;
constexpr acp_sint32_t kPropertyIpc = 101;
// Sizes of the stack buffers: one for a candidate configuration file path built from a directory
// variable, one for a single line read from that file.
constexpr acp_size_t kPathBuffer = 1024;
constexpr acp_size_t kLineBuffer = 2048;

// Table handed to aclConfLoad: two string keys, each with an empty default and
// ulnPropertiesCallbackString as the setter, closed by an all-null entry of type NONE.
acl_conf_def_t gUlnPropertiesConfDef[] = {
    {"UNIXDOMAIN_FILEPATH", nullptr, nullptr, kPropertyUnixdomain, 1, ACL_CONF_TYPE_STRING, {0, 0, 0, 0, 0, ""},
     {0, 0, 0, 0}, {0, 0, 0, 0}, reinterpret_cast<acl_conf_set_callback_t>(ulnPropertiesCallbackString), 0},
    {"IPC_FILEPATH", nullptr, nullptr, kPropertyIpc, 1, ACL_CONF_TYPE_STRING, {0, 0, 0, 0, 0, ""}, {0, 0, 0, 0},
     {0, 0, 0, 0}, reinterpret_cast<acl_conf_set_callback_t>(ulnPropertiesCallbackString), 0},
    {nullptr, nullptr, nullptr, 0, 0, ACL_CONF_TYPE_NONE, {0, 0, 0, 0, 0, nullptr}, {0, 0, 0, 0}, {0, 0, 0, 0},
     nullptr, 0}};

// Data sources hashed by name into ULN_CONFIG_FILE_BUCKETS circular lists; the lists are set up
// lazily by sEnsureBuckets, not at static initialisation.
acp_list_t gUlnDataSources[ULN_CONFIG_FILE_BUCKETS];
bool gUlnDataSourcesReady = false;

// An acp_str_t whose buffer was never allocated reads as "", so the getters never return NULL.
const acp_char_t* sText(acp_str_t* aStr) { return aStr->mString != nullptr ? aStr->mString : ""; }

// Idempotent: load, lookup and dump all call it, so each works even before any file was loaded.
void sEnsureBuckets() {
  if (!gUlnDataSourcesReady) {
    for (acp_list_t& sBucket : gUlnDataSources) {
      acpListInit(&sBucket);
    }
    gUlnDataSourcesReady = true;
  }
}

// The hash covers the terminating NUL too (strlen + 1); a hash of 25 lands in bucket 25 % 11 = 3.
acp_list_t* sBucketOf(const acp_char_t* aName) {
  acp_uint32_t sHash = aclHashHashCString(const_cast<acp_char_t*>(aName), std::strlen(aName) + 1);
  return &gUlnDataSources[sHash % ULN_CONFIG_FILE_BUCKETS];
}

// Copies exactly aLength bytes and terminates them, so the source need not be NUL-terminated; NULL
// when allocation fails, otherwise the caller releases it with acpMemFree.
acp_char_t* sCopy(const acp_char_t* aText, acp_size_t aLength) {
  void* sBlock = nullptr;
  if (acpMemAlloc(&sBlock, aLength + 1) != ACP_RC_SUCCESS) {
    return nullptr;
  }
  std::memcpy(sBlock, aText, aLength);
  static_cast<acp_char_t*>(sBlock)[aLength] = '\0';
  return static_cast<acp_char_t*>(sBlock);
}

// The new source goes to the head of its bucket, so newer names are found first. On any allocation
// failure nothing is linked and NULL comes back.
ulnDataSource* sNewDataSource(const acp_char_t* aName, acp_size_t aLength) {
  void* sBlock = nullptr;
  if (acpMemAlloc(&sBlock, sizeof(ulnDataSource)) != ACP_RC_SUCCESS) {
    return nullptr;
  }
  ulnDataSource* sSource = static_cast<ulnDataSource*>(sBlock);
  sSource->mName = sCopy(aName, aLength);
  if (sSource->mName == nullptr) {
    acpMemFree(sSource);
    return nullptr;
  }
  acpListInitObj(&sSource->mList, sSource);
  acpListInit(&sSource->mConnAttrList);
  acpListPrependNode(sBucketOf(sSource->mName), &sSource->mList);
  return sSource;
}

// Only the space character counts as blank; tabs are not skipped.
bool sIsBlank(acp_char_t c) { return c == ' '; }

// One line of the configuration file; *aCurrent is the section being read.
void sReadLine(acp_char_t* aLine, ulnDataSource** aCurrent) {
  acp_char_t* p = aLine;
  while (sIsBlank(*p)) {
    p++;
  }
  // Empty lines, line ends and '#' comment lines leave the current section unchanged.
  if (*p == '\0' || *p == '\n' || *p == '\r' || *p == '#') {
    return;
  }
  if (*p == '[') {
    // The last ']' closes the name, so "[a]b]" gives the name "a]b".
    acp_char_t* sClose = std::strrchr(p, ']');
    if (sClose == nullptr) {
      return;  // not a header: the current section stays
    }
    *sClose = '\0';
    acp_char_t* sName = p + 1;
    while (sIsBlank(*sName)) {
      sName++;
    }
    // The name ends at its first space or line end: "[ my dsn ]" gives "my".
    acp_size_t sLength = std::strcspn(sName, " \n\r");
    sName[sLength] = '\0';
    // A repeated name clears the current section, so its KEY=VALUE lines are dropped until the
    // next header.
    if (ulnConfigFileGetDataSourceInternal(sName) != nullptr) {
      *aCurrent = nullptr;  // a repeated section is ignored
      return;
    }
    *aCurrent = sNewDataSource(sName, sLength);
    return;
  }
  // Lines before any header, or in a dropped section, are ignored.
  if (*aCurrent == nullptr) {
    return;
  }
  acp_char_t* sEqual = std::strchr(p, '=');
  if (sEqual == nullptr) {
    return;
  }
  *sEqual = '\0';
  acp_char_t* sKey = urlCleanKeyWord(p);
  // The key is the text before the first '='; everything after it is the value, so the value may
  // itself contain '='.
  acp_char_t* sValue = urlCleanKeyWord(sEqual + 1);
  sValue[std::strcspn(sValue, "\n\r ")] = '\0';
  // The last '#' and what follows are removed: "a#b#c" keeps "a#b".
  if (acp_char_t* sHash = std::strrchr(sValue, '#')) {
    *sHash = '\0';
  }
  // Unknown keywords (ULN_CONN_ATTR_MAX) are skipped silently. A failed append is ignored, so that
  // line is simply lost.
  acp_sint32_t sId = ulnGetConnAttrIDfromKEYWORD(sKey, static_cast<acp_sint32_t>(std::strlen(sKey)));
  if (sId != ULN_CONN_ATTR_MAX) {
    (void)ulnDataSourceAddConnAttr(*aCurrent, sId, sValue);
  }
}

}  // namespace

// Order matters here: buffers first, then defaults from the home directory, then the properties
// file through the callback, and the environment variables last, so those win. Without a home, no
// default is formed and no file is read.
void ulnPropertiesCreate(ulnProperties* aProperties) {
  if (aProperties == nullptr) {
    return;
  }
  for (acp_str_t* sStr : {&aProperties->mHome, &aProperties->mConfFilepath, &aProperties->mUnixdomainFilepath,
                          &aProperties->mIpcFilepath}) {
    // Growable buffers with an initial capacity of 256, resized by the format and append calls
    // that fill them.
    acpStrInitGrowable(sStr, 256);
  }
  acp_char_t* sHome = nullptr;
  // An empty home variable is treated like an unset one.
  if (acpEnvGet("VUVUZURE_HOME", &sHome) == ACP_RC_SUCCESS && sHome != nullptr && sHome[0] != '\0') {
    (void)acpStrCpyFormat(&aProperties->mHome, "%s", sHome);
    (void)acpStrCpyFormat(&aProperties->mConfFilepath, "%s%s%s%s%s", sHome, "/", "conf", "/", "vuvuzure.properties");
    (void)acpStrCpyFormat(&aProperties->mUnixdomainFilepath, "%s%s%s%s%s", sHome, "/", "trc", "/", "cm-unix");
    (void)acpStrCpyFormat(&aProperties->mIpcFilepath, "%s%s%s%s%s", sHome, "/", "trc", "/", "cm-ipc");
    (void)aclConfLoad(&aProperties->mConfFilepath, gUlnPropertiesConfDef, nullptr, nullptr, nullptr, aProperties);
  }
  // This runs even without a home; a '?' in the variable then expands to nothing.
  ulnPropertiesSetStringAsEnv(aProperties, &aProperties->mUnixdomainFilepath, "VUVUZURE_UNIXDOMAIN_FILEPATH");
  ulnPropertiesSetStringAsEnv(aProperties, &aProperties->mIpcFilepath, "VUVUZURE_IPC_FILEPATH");
}

// Frees only the four text buffers; the configuration-file data sources are freed by
// ulnConfigFileUnLoad.
void ulnPropertiesDestroy(ulnProperties* aProperties) {
  if (aProperties == nullptr) {
    return;
  }
  for (acp_str_t* sStr : {&aProperties->mHome, &aProperties->mConfFilepath, &aProperties->mUnixdomainFilepath,
                          &aProperties->mIpcFilepath}) {
    acpStrFreeBuffer(sStr);
  }
}

// Unlike Create and Destroy, the getters do not accept a NULL pointer.
const acp_char_t* ulnPropertiesGetHome(ulnProperties* aProperties) { return sText(&aProperties->mHome); }
const acp_char_t* ulnPropertiesGetUnixdomainFilepath(ulnProperties* aProperties) {
  return sText(&aProperties->mUnixdomainFilepath);
}
const acp_char_t* ulnPropertiesGetIpcFilepath(ulnProperties* aProperties) { return sText(&aProperties->mIpcFilepath); }

// Any non-empty value clears aTarget and rebuilds it one character at a time. Every '?', not only
// a leading one, becomes the home: home "/opt/h" with "?/trc/s" gives "/opt/h/trc/s".
void ulnPropertiesExpandValuesStr(ulnProperties* aProperties, acp_str_t* aTarget, const acp_char_t* aValue) {
  // A key the file leaves out comes with the empty default: the path
  // formed from the home stays.
  if (aValue == nullptr || aValue[0] == '\0') {
    return;
  }
  // The home is read from mHome, so Create must fill it before this is called.
  const acp_char_t* sHome = ulnPropertiesGetHome(aProperties);
  (void)acpStrCpyBuffer(aTarget, "", 0);
  for (const acp_char_t* p = aValue; *p != '\0'; p++) {
    if (*p == '?') {
      (void)acpStrCatBuffer(aTarget, sHome, std::strlen(sHome));
    } else {
      (void)acpStrCatBuffer(aTarget, p, 1);
    }
  }
}

void ulnPropertiesSetStringAsEnv(ulnProperties* aProperties, acp_str_t* aTarget, const acp_char_t* aName) {
  acp_char_t* sValue = nullptr;
  // An unset or empty variable leaves aTarget as it was.
  if (acpEnvGet(aName, &sValue) == ACP_RC_SUCCESS && sValue != nullptr && sValue[0] != '\0') {
    ulnPropertiesExpandValuesStr(aProperties, aTarget, sValue);
  }
}

// The same expansion into a fixed buffer. It stops at aValueLength or a NUL and truncates
// silently, yet still returns 0. With size 8, home "/h" and value "?/abcdef", the result is
// "/h/abcd" (7 characters and the terminator).
acp_sint32_t ulnPropertiesExpandValues(const acp_char_t* aHome, acp_char_t* aBuffer, acp_sint32_t aBufferSize,
                                       const acp_char_t* aValue, acp_sint32_t aValueLength) {
  if (aBuffer == nullptr || aHome == nullptr || aBufferSize <= 0) {
    return -1;
  }
  acp_sint32_t sUsed = 0;
  acp_sint32_t sHomeLength = static_cast<acp_sint32_t>(std::strlen(aHome));
  for (acp_sint32_t i = 0; i < aValueLength && aValue[i] != '\0'; i++) {
    const acp_char_t* sPiece = aValue[i] == '?' ? aHome : aValue + i;
    acp_sint32_t sPieceLength = aValue[i] == '?' ? sHomeLength : 1;
    // Once the buffer is full, the remaining characters are read but dropped.
    for (acp_sint32_t j = 0; j < sPieceLength && sUsed < aBufferSize - 1; j++) {
      aBuffer[sUsed++] = sPiece[j];
    }
  }
  aBuffer[sUsed] = '\0';
  return 0;
}

// Called by aclConfLoad for each set key. aKey is an array of aDepth key levels, and the last
// level's ID selects the target. The value is copied into a terminated block of its reported
// length, expanded, then freed. It always returns 0, including for ignored keys.
acp_sint32_t ulnPropertiesCallbackString(acp_sint32_t aDepth, void* aKey, acp_sint32_t aLine, void* aValue,
                                         void* aContext) {
  (void)aLine;
  ulnProperties* sProperties = static_cast<ulnProperties*>(aContext);
  acl_conf_key_t* sKey = static_cast<acl_conf_key_t*>(aKey);
  acp_str_t* sValue = static_cast<acp_str_t*>(aValue);
  // A depth below 1 or a missing value is ignored.
  if (aDepth < 1 || sValue == nullptr || sValue->mString == nullptr) {
    return 0;
  }
  acp_sint32_t sLength = acpStrGetLength(sValue);
  acp_char_t* sText = sCopy(sValue->mString, static_cast<acp_size_t>(sLength));
  if (sText == nullptr) {
    return 0;
  }
  acp_sint32_t sId = sKey[aDepth - 1].mID;
  if (sId == kPropertyUnixdomain) {
    ulnPropertiesExpandValuesStr(sProperties, &sProperties->mUnixdomainFilepath, sText);
  } else if (sId == kPropertyIpc) {
    ulnPropertiesExpandValuesStr(sProperties, &sProperties->mIpcFilepath, sText);
  }
  acpMemFree(sText);
  return 0;
}

// The first file that opens wins: under the home's "conf" directory, then directly in $HOME, then
// the current directory. Existing sources are not removed, so loading again ignores every name
// already present.
void ulnConfigFileLoad() {
  sEnsureBuckets();
  acp_char_t sPath[kPathBuffer];
  acp_std_file_t sFile;
  bool sOpened = false;
  acp_char_t* sValue = nullptr;
  // A set but empty home yields a path starting at "/conf".
  if (acpEnvGet("VUVUZURE_HOME", &sValue) == ACP_RC_SUCCESS && sValue != nullptr) {
    acpSnprintf(sPath, sizeof(sPath), "%s/conf/%s", sValue, "vuvuzure_cli.ini");
    sOpened = acpStdOpen(&sFile, sPath, "r") == ACP_RC_SUCCESS;
  }
  // Reset so that a failed lookup of HOME cannot reuse the previous directory value.
  sValue = nullptr;
  if (!sOpened && acpEnvGet("HOME", &sValue) == ACP_RC_SUCCESS && sValue != nullptr) {
    acpSnprintf(sPath, sizeof(sPath), "%s/%s", sValue, "vuvuzure_cli.ini");
    sOpened = acpStdOpen(&sFile, sPath, "r") == ACP_RC_SUCCESS;
  }
  if (!sOpened) {
    sOpened = acpStdOpen(&sFile, "vuvuzure_cli.ini", "r") == ACP_RC_SUCCESS;
  }
  if (!sOpened) {
    return;
  }
  // The current section carries across lines, and sReadLine updates it through the pointer.
  ulnDataSource* sCurrent = nullptr;
  acp_char_t sLine[kLineBuffer];
  for (;;) {
    sLine[0] = '\0';
    // Reading ends at the first failed read or empty read.
    if (acpStdGetCString(&sFile, sLine, sizeof(sLine)) != ACP_RC_SUCCESS || sLine[0] == '\0') {
      break;
    }
    // sReadLine cuts the line in place by writing terminators into sLine.
    sReadLine(sLine, &sCurrent);
  }
  (void)acpStdClose(&sFile);
}

// Frees every source and its attributes but keeps the ready flag set, so a later load reuses the
// now empty buckets. It does nothing if the buckets were never set up.
void ulnConfigFileUnLoad() {
  if (!gUlnDataSourcesReady) {
    return;
  }
  for (acp_list_t& sBucket : gUlnDataSources) {
    while (acpListIsEmpty(&sBucket) == ACP_FALSE) {
      // Always takes the first node, unlinking it before freeing, until the bucket is empty.
      ulnDataSource* sSource = static_cast<ulnDataSource*>(acpListGetFirstNode(&sBucket)->mObj);
      acpListDeleteNode(&sSource->mList);
      ulnDataSourceDestroyAttributes(sSource);
      acpMemFree(sSource->mName);
      acpMemFree(sSource);
    }
  }
}

// Exact, case-sensitive match, and it sets up the buckets so it can run before any load. Because
// repeated names are never inserted, at most one entry can match.
ulnDataSource* ulnConfigFileGetDataSourceInternal(const acp_char_t* aName) {
  if (aName == nullptr) {
    return nullptr;
  }
  sEnsureBuckets();
  acp_list_t* sBucket = sBucketOf(aName);
  for (acp_list_node_t* sNode = sBucket->mNext; sNode != sBucket; sNode = sNode->mNext) {
    ulnDataSource* sSource = static_cast<ulnDataSource*>(sNode->mObj);
    if (std::strcmp(sSource->mName, aName) == 0) {
      return sSource;
    }
  }
  return nullptr;
}

ulnDataSource* ulnConfigFileGetDataSource(const acp_char_t* aName) { return ulnConfigFileGetDataSourceInternal(aName); }

// aValue must not be NULL (strlen). The copy goes to the tail, so file order is kept. The same key
// given twice yields two entries, applied in turn.
acp_sint32_t ulnDataSourceAddConnAttr(ulnDataSource* aDataSource, acp_sint32_t aConnAttrID, const acp_char_t* aValue) {
  void* sBlock = nullptr;
  if (acpMemAlloc(&sBlock, sizeof(ulnDataSourceConnAttr)) != ACP_RC_SUCCESS) {
    return -1;
  }
  ulnDataSourceConnAttr* sAttr = static_cast<ulnDataSourceConnAttr*>(sBlock);
  sAttr->mValue = sCopy(aValue, std::strlen(aValue));
  if (sAttr->mValue == nullptr) {
    acpMemFree(sAttr);
    return -1;
  }
  sAttr->mConnAttrID = aConnAttrID;
  acpListInitObj(&sAttr->mList, sAttr);
  acpListAppendNode(&aDataSource->mConnAttrList, &sAttr->mList);
  return 0;
}

// Applies in list order and stops at the first nonzero result; attributes already applied stay
// set.
acp_sint32_t ulnDataSourceSetConnAttr(ulnFnContext* aFnContext, ulnDataSource* aDataSource) {
  for (acp_list_node_t* sNode = aDataSource->mConnAttrList.mNext; sNode != &aDataSource->mConnAttrList;
       sNode = sNode->mNext) {
    ulnDataSourceConnAttr* sAttr = static_cast<ulnDataSourceConnAttr*>(sNode->mObj);
    if (ulnSetConnAttrById(aFnContext, sAttr->mConnAttrID, sAttr->mValue,
                           static_cast<acp_sint32_t>(std::strlen(sAttr->mValue))) != 0) {
      return -1;
    }
  }
  return 0;
}

// Writes to stdout and flushes after every line. The attribute ID indexes gUlnConnAttrTable
// directly.
void ulnDataSourceDumpAttributes(ulnDataSource* aDataSource) {
  acp_std_file_t* sOut = acpStdGetStdout();
  acpFprintf(sOut, " DataSource:%s\n", aDataSource->mName);
  (void)acpStdFlush(sOut);
  for (acp_list_node_t* sNode = aDataSource->mConnAttrList.mNext; sNode != &aDataSource->mConnAttrList;
       sNode = sNode->mNext) {
    ulnDataSourceConnAttr* sAttr = static_cast<ulnDataSourceConnAttr*>(sNode->mObj);
    acpFprintf(sOut, "Attribute:%s,Value:%s\n", gUlnConnAttrTable[sAttr->mConnAttrID].mKey, sAttr->mValue);
    (void)acpStdFlush(sOut);
  }
}

// Order is bucket by bucket, newest first within a bucket, not file order.
void ulnConfigFileDump() {
  sEnsureBuckets();
  for (acp_list_t& sBucket : gUlnDataSources) {
    for (acp_list_node_t* sNode = sBucket.mNext; sNode != &sBucket; sNode = sNode->mNext) {
      ulnDataSourceDumpAttributes(static_cast<ulnDataSource*>(sNode->mObj));
    }
  }
}

// A NULL or unknown name prints nothing.
void ulnConfigFileDumpFromName(const acp_char_t* aName) {
  ulnDataSource* sSource = ulnConfigFileGetDataSource(aName);
  if (sSource != nullptr) {
    ulnDataSourceDumpAttributes(sSource);
  }
}

// Leaves the attribute list empty but frees neither the source nor its name.
void ulnDataSourceDestroyAttributes(ulnDataSource* aDataSource) {
  while (acpListIsEmpty(&aDataSource->mConnAttrList) == ACP_FALSE) {
    ulnDataSourceConnAttr* sAttr =
        static_cast<ulnDataSourceConnAttr*>(acpListGetFirstNode(&aDataSource->mConnAttrList)->mObj);
    acpListDeleteNode(&sAttr->mList);
    acpMemFree(sAttr->mValue);
    acpMemFree(sAttr);
  }
}
