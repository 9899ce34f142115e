// Environment properties (the VUVUZURE_HOME directory, the properties file
// and the default Unix-domain and IPC paths) and the client configuration
// file of data sources.
//
// Until data sources and the properties file are read (the connect path),
// this unit is the named seam of them: properties hold empty texts and the
// configuration file holds no data source.
#ifndef ULN_PROPERTIES_H
#define ULN_PROPERTIES_H

#include "acpStr.h"
#include "acpTypes.h"

struct ulnProperties {
  acp_str_t mHome;
  acp_str_t mConfFilepath;
  acp_str_t mUnixdomainFilepath;
  acp_str_t mIpcFilepath;
};

// Builds / frees an environment's properties; both do nothing for NULL.
void ulnPropertiesCreate(ulnProperties* aProperties);
void ulnPropertiesDestroy(ulnProperties* aProperties);

// Reads the client configuration file once at client start / frees it.
void ulnConfigFileLoad();
void ulnConfigFileUnLoad();

#endif  // ULN_PROPERTIES_H
