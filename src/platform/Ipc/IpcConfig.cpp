// The choice of the topology source, the process's accessor and the dummy
// source.
#include "IpcConfig.h"

#include <cstdlib>

namespace {
// Tag passed as the source field of every log line in this file.
constexpr const char* SRC = "IpcConfig";
}

// Defaulted, and virtual in the class, so deleting a source through an IpcConfigBase pointer also
// runs the derived destructor.
IpcConfigBase::~IpcConfigBase() = default;

IpcConfigBase* IpcConfigFactory::makeIpcConfigBase() {
  // Only the presence of the variable is tested, so an empty X_CLUST_L still selects the
  // environment source. That source is returned without calling Open. Its tables are read in its
  // constructor, and mIsValid is set only when this host's name is found there; nothing here
  // checks it.
  if (getenv("X_CLUST_L") != nullptr) {
    ULOG(L_CRIT, APP, SRC, "IpcConfigFactory::makeIpcConfigBase from env");
    return new IpcConfigFromEnv();
  }
  ULOG(L_CRIT, APP, SRC, "IpcConfigFactory : makeIpcConfigBase from Scfg");
  IpcConfigBase* config = new IpcConfigFromScfg();
  // The store source is used only when Open answers uTrue. Otherwise the half-opened object is
  // deleted, so the caller never receives a source whose Open failed.
  if (config->Open() == uTrue) return config;
  ULOG(L_MIN, LIBIPCA, SRC, "IpcConfigFromScfg::create  config->Open() Fail");
  delete config;
  // The dummy's Open is never called and its mIsValid stays uFalse from the base constructor. The
  // process therefore keeps answering uFalse to every topology question.
  return new IpcConfigFromDummy();
}

IpcConfigBase* ipcUtilConfig() {
  // A function-local static is built exactly once, on the first call, and C++11 makes that first
  // construction thread-safe. The pointer is never deleted, so every caller shares one source for
  // the life of the process.
  static IpcConfigBase* const sConfig = IpcConfigFactory::makeIpcConfigBase();
  return sConfig;
}

// ---------------------------------------------------------------------------
// The dummy: every question refused, nothing logged.

IpcConfigFromDummy::~IpcConfigFromDummy() { mIsValid = uFalse; }
// Each dummy operation returns uFalse without touching its outputs, which callers read as "no
// answer".
Boolean IpcConfigFromDummy::Open() { return uFalse; }
Boolean IpcConfigFromDummy::Close() { return uFalse; }
Boolean IpcConfigFromDummy::BlkName2ID(const char*, xBlockID*) { return uFalse; }
Boolean IpcConfigFromDummy::BlkID2Name(xBlockID, char*) { return uFalse; }
Boolean IpcConfigFromDummy::GetMyIpcID(const char*, xui8, IpcID*) { return uFalse; }
Boolean IpcConfigFromDummy::HostID2Name(IpcID, char*) { return uFalse; }
Boolean IpcConfigFromDummy::HostID2Name(xHostID, char*) { return uFalse; }
Boolean IpcConfigFromDummy::HostName2ID(const char*, xHostID*) { return uFalse; }
Boolean IpcConfigFromDummy::VirServerName2ID(const char*, xVServerID*) { return uFalse; }
Boolean IpcConfigFromDummy::VirClustName2ID(const char*, xVClustID*) { return uFalse; }
Boolean IpcConfigFromDummy::GetBlkID2Port(xBlockID, xui16*, xui8) { return uFalse; }
Boolean IpcConfigFromDummy::GetParamValue(const char*, char*) { return uFalse; }
Boolean IpcConfigFromDummy::GetInstMaxOfBlk(IpcPhysicalID, xi32*) { return uFalse; }
Boolean IpcConfigFromDummy::GetInstMaxOfBlk(xBlockID, xi32*) { return uFalse; }
Boolean IpcConfigFromDummy::GetInstMaxOfBlk(const char*, xi32*) { return uFalse; }
Boolean IpcConfigFromDummy::GetHostList(xHostID*, xui32*) { return uFalse; }
Boolean IpcConfigFromDummy::GetHostList4BlockID(xBlockID, xHostID*, xui32*) { return uFalse; }
Boolean IpcConfigFromDummy::GetBlockList4HostID(xHostID, xBlockID*, xui32*) { return uFalse; }
Boolean IpcConfigFromDummy::GetVServerList4BlockID(xBlockID, xVServerID*, xui32*) { return uFalse; }
Boolean IpcConfigFromDummy::GetVClustList4BlockID(xBlockID, xVClustID*, xui32*) { return uFalse; }
Boolean IpcConfigFromDummy::VirClustID2ActHostID(xVClustID, xHostID*) { return uFalse; }
Boolean IpcConfigFromDummy::VirClustID2SByHostID(xVClustID, xHostID*) { return uFalse; }
Boolean IpcConfigFromDummy::VirClustID2VirServerID(IpcAddrChoice, xVClustID, xVServerID*, xui32*) { return uFalse; }
Boolean IpcConfigFromDummy::VirServerID2HostID(xVServerID, xHostID*) { return uFalse; }
Boolean IpcConfigFromDummy::IsActVirServer(xVServerID) { return uFalse; }
Boolean IpcConfigFromDummy::IsSByVirServer(xVServerID) { return uFalse; }
Boolean IpcConfigFromDummy::GetVServerList4HostID(xHostID, xVServerID*, xui32*) { return uFalse; }
Boolean IpcConfigFromDummy::GetAllVServerList(xVServerID*, xui32*) { return uFalse; }
Boolean IpcConfigFromDummy::GetBlockList4VServerID(xVServerID, xBlockID*, xui32*) { return uFalse; }
Boolean IpcConfigFromDummy::HostID2IpcAddr(xHostID, BkIPvMode*, char*, xi32) { return uFalse; }
Boolean IpcConfigFromDummy::HostID2McLocAddr(xHostID, BkIPvMode*, char*, xi32) { return uFalse; }
Boolean IpcConfigFromDummy::GetIpcIpMode(xHostID, BkIPvMode*) { return uFalse; }
