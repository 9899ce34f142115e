// Environment properties and the client configuration file.
//
// Properties (one set per environment): the VUVUZURE_HOME directory, the
// path of "vuvuzure.properties" under it, and the default paths of the
// Unix-domain socket ("<home>/trc/cm-unix") and the IPC key file
// ("<home>/trc/cm-ipc"). The properties file's UNIXDOMAIN_FILEPATH and
// IPC_FILEPATH replace the defaults, and VUVUZURE_UNIXDOMAIN_FILEPATH and
// VUVUZURE_IPC_FILEPATH replace those; a '?' in a path stands for the home
// directory.
//
// The configuration file "vuvuzure_cli.ini" (found in "<home>/conf", then
// in $HOME, then in the current directory) holds data sources: sections
// "[name]" of KEY=VALUE lines whose keys are connection-attribute keywords.
// It is read once at client start and freed at client stop, under the
// client start lock; in between it is only read. The first section of a
// name wins; keys and values lose their blanks; a value stops at its first
// blank or line end and loses a '#' comment.
#ifndef ULN_PROPERTIES_H
#define ULN_PROPERTIES_H

#include "acpList.h"
#include "acpStr.h"
#include "acpTypes.h"

struct ulnFnContext;

struct ulnProperties {
  acp_str_t mHome;
  acp_str_t mConfFilepath;
  acp_str_t mUnixdomainFilepath;
  acp_str_t mIpcFilepath;
};

// Builds / frees an environment's properties; both do nothing for NULL.
void ulnPropertiesCreate(ulnProperties* aProperties);
void ulnPropertiesDestroy(ulnProperties* aProperties);
// The texts ("" when empty).
const acp_char_t* ulnPropertiesGetHome(ulnProperties* aProperties);
const acp_char_t* ulnPropertiesGetUnixdomainFilepath(ulnProperties* aProperties);
const acp_char_t* ulnPropertiesGetIpcFilepath(ulnProperties* aProperties);
// aValue's aLength characters into aTarget, each '?' replaced by the home.
void ulnPropertiesExpandValuesStr(ulnProperties* aProperties, acp_str_t* aTarget, const acp_char_t* aValue);
// Replaces aTarget by the expanded value of variable aName when it is set
// and not empty.
void ulnPropertiesSetStringAsEnv(ulnProperties* aProperties, acp_str_t* aTarget, const acp_char_t* aName);
// Expansion into a buffer of aBufferSize bytes (at most aBufferSize - 1
// characters and a terminator); '?' gives nothing without a home. 0, or -1
// for a NULL buffer, a NULL home or a size of 0 or less.
acp_sint32_t ulnPropertiesExpandValues(const acp_char_t* aHome, acp_char_t* aBuffer, acp_sint32_t aBufferSize,
                                       const acp_char_t* aValue, acp_sint32_t aValueLength);
// The parser callback of the properties file's two keys.
acp_sint32_t ulnPropertiesCallbackString(acp_sint32_t aDepth, void* aKey, acp_sint32_t aLine, void* aValue,
                                         void* aContext);

// Data sources.
struct ulnDataSourceConnAttr {
  acp_list_node_t mList;
  acp_sint32_t mConnAttrID;
  acp_char_t* mValue;
};

struct ulnDataSource {
  acp_list_node_t mList;   // in its bucket
  acp_char_t* mName;
  acp_list_t mConnAttrList;
};

constexpr acp_uint32_t ULN_CONFIG_FILE_BUCKETS = 11;

void ulnConfigFileLoad();
void ulnConfigFileUnLoad();
// The data source of exactly that name, or NULL (also for a NULL name).
ulnDataSource* ulnConfigFileGetDataSource(const acp_char_t* aName);
ulnDataSource* ulnConfigFileGetDataSourceInternal(const acp_char_t* aName);
// Appends an attribute: 0, or -1 without memory (nothing appended).
acp_sint32_t ulnDataSourceAddConnAttr(ulnDataSource* aDataSource, acp_sint32_t aConnAttrID, const acp_char_t* aValue);
// Applies the attributes in file order: 0, or -1 at the first refusal.
acp_sint32_t ulnDataSourceSetConnAttr(ulnFnContext* aFnContext, ulnDataSource* aDataSource);
void ulnDataSourceDumpAttributes(ulnDataSource* aDataSource);
void ulnConfigFileDump();
void ulnConfigFileDumpFromName(const acp_char_t* aName);
void ulnDataSourceDestroyAttributes(ulnDataSource* aDataSource);

#endif  // ULN_PROPERTIES_H
