// The run-time OpenSSL loader.
#include "cmnOpenssl.h"

#include <cstring>
#include <mutex>

#include "cmbError.h"

// The shared call table for SSL links; its slots hold addresses only after a load has filled it.
cmnOpensslFunctions gOpenssl;
// A null mHandle means that library is not open; sCloseBoth relies on this.
acp_dl_t gSslHandle;
acp_dl_t gCryptoHandle;

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmn/cmnOpenssl";

// OPENSSL_init_ssl / OPENSSL_init_crypto flags of OpenSSL 3.
constexpr acp_uint64_t sInitLoadCryptoStrings = 0x00000002ULL;
constexpr acp_uint64_t sInitAddAllCiphers = 0x00000004ULL;
constexpr acp_uint64_t sInitAddAllDigests = 0x00000008ULL;
constexpr acp_uint64_t sInitLoadSslStrings = 0x00200000ULL;

constexpr acp_size_t sErrorTextSize = 256;

// Both OPENSSL_init_ssl and OPENSSL_init_crypto are called through this one signature.
typedef int (*sInitFunction)(acp_uint64_t aOptions, const void* aSettings);

// Serialises load and unload, so only one thread at a time opens the libraries or changes sLoaded.
std::mutex sLoadLock;
bool sLoaded = false;
// Set only after every symbol was found; the adapters below call through them, so they work only
// after a successful load.
sInitFunction sInitSsl = nullptr;
sInitFunction sInitCrypto = nullptr;

// Adapters that give the OpenSSL 3 initialisation the historical slots'
// signatures.
acp_sint32_t sLibraryInit() { return sInitSsl(0, nullptr); }
// Results are discarded because the table slots for these adapters return nothing.
void sAddAllAlgorithms() { (void)sInitCrypto(sInitAddAllCiphers | sInitAddAllDigests, nullptr); }
void sLoadErrorStrings() { (void)sInitSsl(sInitLoadSslStrings | sInitLoadCryptoStrings, nullptr); }

enum sLibrary { sLibSsl, sLibCrypto };

struct sSymbol {
  const acp_char_t* mName;
  sLibrary mLibrary;
  // Typed as void** so one entry type can fill function pointers of any signature.
  void** mSlot;  // where the address goes
};

// Opens lib<aName>.so, or else lib<aName>.so.3 (the unversioned name comes
// only with the development package).
acp_rc_t sOpen(acp_dl_t* aHandle, const acp_char_t* aName, const acp_char_t* aVersioned) {
  // The unversioned name is tried first; the versioned file is the fallback when that open fails.
  if (acpDlOpen(aHandle, nullptr, aName, ACP_TRUE) == ACP_RC_SUCCESS) {
    return ACP_RC_SUCCESS;
  }
  return acpDlOpen(aHandle, nullptr, aVersioned, ACP_FALSE);
}

// Each handle is closed only when open and then cleared, so calling this again, or after a partial
// load, does nothing more.
void sCloseBoth() {
  if (gSslHandle.mHandle != nullptr) {
    (void)acpDlClose(&gSslHandle);
    gSslHandle.mHandle = nullptr;
  }
  if (gCryptoHandle.mHandle != nullptr) {
    (void)acpDlClose(&gCryptoHandle);
    gCryptoHandle.mHandle = nullptr;
  }
}

// Fills a local table and copies it to aTable only when every lookup succeeded, so a failed load
// leaves aTable as it was.
ACI_RC sLoad(cmnOpensslFunctions* aTable) {
  if (sOpen(&gSslHandle, "ssl", "libssl.so.3") != ACP_RC_SUCCESS) {
    CM_SET_ERROR(sSource, cmERR_DL_OPEN_FAIL, "ssl", gSslHandle.mErrorMsg);
    // Cleared so that sCloseBoth does not try to close a handle that never opened.
    gSslHandle.mHandle = nullptr;
    return ACI_FAILURE;
  }
  if (sOpen(&gCryptoHandle, "crypto", "libcrypto.so.3") != ACP_RC_SUCCESS) {
    CM_SET_ERROR(sSource, cmERR_DL_OPEN_FAIL, "crypto", gCryptoHandle.mErrorMsg);
    gCryptoHandle.mHandle = nullptr;
    // libssl is already open at this point, and this closes it again.
    sCloseBoth();
    return ACI_FAILURE;
  }
  void* sInitSslAddress = nullptr;
  void* sInitCryptoAddress = nullptr;
  void* sUnusedInitSsl = nullptr;
  cmnOpensslFunctions sTable;
  memset(&sTable, 0, sizeof(sTable));
  // Converts the address of any table member to the void** form that sSymbol stores.
  auto sSlot = [](auto* aMember) { return reinterpret_cast<void**>(aMember); };
  // The lookup order; the first missing name ends the load.
  const sSymbol sSymbols[] = {
      {"OPENSSL_init_ssl", sLibSsl, &sInitSslAddress},
      {"OPENSSL_init_crypto", sLibCrypto, &sInitCryptoAddress},
      {"SSL_CTX_new", sLibSsl, sSlot(&sTable.mSSL_CTX_new)},
      {"TLS_server_method", sLibSsl, sSlot(&sTable.mTLSv1_server_method)},
      {"TLS_client_method", sLibSsl, sSlot(&sTable.mTLSv1_client_method)},
      {"SSL_CTX_set_info_callback", sLibSsl, sSlot(&sTable.mSSL_CTX_set_info_callback)},
      {"SSL_CTX_use_certificate_file", sLibSsl, sSlot(&sTable.mSSL_CTX_use_certificate_file)},
      {"SSL_CTX_set_default_passwd_cb", sLibSsl, sSlot(&sTable.mSSL_CTX_set_default_passwd_cb)},
      {"SSL_CTX_use_PrivateKey_file", sLibSsl, sSlot(&sTable.mSSL_CTX_use_PrivateKey_file)},
      {"SSL_CTX_check_private_key", sLibSsl, sSlot(&sTable.mSSL_CTX_check_private_key)},
      {"SSL_CTX_set_cipher_list", sLibSsl, sSlot(&sTable.mSSL_CTX_set_cipher_list)},
      {"SSL_get_current_cipher", sLibSsl, sSlot(&sTable.mSSL_get_current_cipher)},
      {"SSL_CIPHER_get_name", sLibSsl, sSlot(&sTable.mSSL_CIPHER_get_name)},
      {"SSL_CTX_set_verify_depth", sLibSsl, sSlot(&sTable.mSSL_CTX_set_verify_depth)},
      {"SSL_CTX_load_verify_locations", sLibSsl, sSlot(&sTable.mSSL_CTX_load_verify_locations)},
      {"SSL_CTX_set_default_verify_paths", sLibSsl, sSlot(&sTable.mSSL_CTX_set_default_verify_paths)},
      {"SSL_CTX_ctrl", sLibSsl, sSlot(&sTable.mSSL_CTX_ctrl)},
      {"SSL_CTX_set_client_CA_list", sLibSsl, sSlot(&sTable.mSSL_CTX_set_client_CA_list)},
      {"SSL_CTX_set_verify", sLibSsl, sSlot(&sTable.mSSL_CTX_set_verify)},
      {"SSL_CTX_free", sLibSsl, sSlot(&sTable.mSSL_CTX_free)},
      {"SSL_set_quiet_shutdown", sLibSsl, sSlot(&sTable.mSSL_set_quiet_shutdown)},
      {"SSL_get1_peer_certificate", sLibSsl, sSlot(&sTable.mSSL_get_peer_certificate)},
      {"SSL_get_verify_result", sLibSsl, sSlot(&sTable.mSSL_get_verify_result)},
      {"SSL_load_client_CA_file", sLibSsl, sSlot(&sTable.mSSL_load_client_CA_file)},
      {"SSL_set_cipher_list", sLibSsl, sSlot(&sTable.mSSL_set_cipher_list)},
      {"SSL_shutdown", sLibSsl, sSlot(&sTable.mSSL_shutdown)},
      {"SSL_free", sLibSsl, sSlot(&sTable.mSSL_free)},
      {"SSL_get_error", sLibSsl, sSlot(&sTable.mSSL_get_error)},
      {"OPENSSL_init_ssl", sLibSsl, &sUnusedInitSsl},  // the error-string slot
      {"ERR_error_string", sLibSsl, sSlot(&sTable.mERR_error_string)},
      {"ERR_get_error", sLibSsl, sSlot(&sTable.mERR_get_error)},
      {"SSL_read", sLibSsl, sSlot(&sTable.mSSL_read)},
      {"SSL_write", sLibSsl, sSlot(&sTable.mSSL_write)},
      {"SSL_new", sLibSsl, sSlot(&sTable.mSSL_new)},
      {"SSL_connect", sLibSsl, sSlot(&sTable.mSSL_connect)},
      {"SSL_set_fd", sLibSsl, sSlot(&sTable.mSSL_set_fd)},
      {"SSL_accept", sLibSsl, sSlot(&sTable.mSSL_accept)},
      {"SSL_state_string_long", sLibSsl, sSlot(&sTable.mSSL_state_string_long)},
      {"SSL_alert_type_string_long", sLibSsl, sSlot(&sTable.mSSL_alert_type_string_long)},
      {"SSL_alert_desc_string_long", sLibSsl, sSlot(&sTable.mSSL_alert_desc_string_long)},
      {"X509_get_subject_name", sLibSsl, sSlot(&sTable.mX509_get_subject_name)},
      {"X509_NAME_oneline", sLibSsl, sSlot(&sTable.mX509_NAME_oneline)},
      {"X509_get_issuer_name", sLibSsl, sSlot(&sTable.mX509_get_issuer_name)},
      {"X509_NAME_get_text_by_NID", sLibSsl, sSlot(&sTable.mX509_NAME_get_text_by_NID)},
      {"X509_free", sLibSsl, sSlot(&sTable.mX509_free)},
      {"ERR_error_string_n", sLibSsl, sSlot(&sTable.mERR_error_string_n)},
  };
  for (const sSymbol& sSymbol : sSymbols) {
    // Only OPENSSL_init_crypto is looked up through libcrypto's handle; every other name, the X509
    // and ERR ones included, goes through libssl's handle.
    acp_dl_t* sHandle = sSymbol.mLibrary == sLibSsl ? &gSslHandle : &gCryptoHandle;
    void* sAddress = acpDlSym(sHandle, sSymbol.mName);
    if (sAddress == nullptr) {
      CM_SET_ERROR(sSource, cmERR_DL_SYMBOL_FAIL, sSymbol.mLibrary == sLibSsl ? "ssl" : "crypto",
                   sHandle->mErrorMsg);
      // A missing symbol closes both libraries; slots filled so far exist only in the local table,
      // which is then dropped.
      sCloseBoth();
      return ACI_FAILURE;
    }
    *sSymbol.mSlot = sAddress;
  }
  // The init pointers are published only now, after the last lookup has succeeded.
  sInitSsl = reinterpret_cast<sInitFunction>(sInitSslAddress);
  sInitCrypto = reinterpret_cast<sInitFunction>(sInitCryptoAddress);
  // These four slots take the local adapters instead of looked-up addresses, since no lookup in
  // the list fills them.
  sTable.mSSL_library_init = sLibraryInit;
  sTable.mOPENSSL_add_all_algorithms_noconf1 = sAddAllAlgorithms;
  sTable.mOPENSSL_add_all_algorithms_noconf = sAddAllAlgorithms;
  sTable.mSSL_load_error_strings = sLoadErrorStrings;
  *aTable = sTable;
  return ACI_SUCCESS;
}

}  // namespace

// Holding the lock through the load makes concurrent first calls load only once; later calls see
// sLoaded and return without writing aTable.
ACI_RC cmnOpensslInitialize(cmnOpensslFunctions* aTable) {
  std::lock_guard<std::mutex> sGuard(sLoadLock);
  if (sLoaded) {
    return ACI_SUCCESS;
  }
  if (sLoad(aTable) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // Set only on success, so after a failed load the next call retries the whole load.
  sLoaded = true;
  return ACI_SUCCESS;
}

ACI_RC cmnOpensslDestroy() {
  std::lock_guard<std::mutex> sGuard(sLoadLock);
  // The table is not cleared here; setting sLoaded to false makes the next Initialize load again.
  sCloseBoth();
  sLoaded = false;
  return ACI_SUCCESS;
}

const acp_char_t* cmnOpensslErrorMessage(cmnOpensslFunctions* aTable) {
  // mERR_get_error both reads and removes the oldest queued error code.
  return cmnOpensslErrorText(aTable, aTable->mERR_get_error());
}

const acp_char_t* cmnOpensslErrorText(cmnOpensslFunctions* aTable, unsigned long aCode) {
  // thread_local gives each thread its own buffer, so threads never overwrite each other's text;
  // the returned pointer stays valid until that thread's next call.
  thread_local acp_char_t sText[sErrorTextSize];
  // The bounded call never writes past sizeof(sText).
  aTable->mERR_error_string_n(aCode, sText, sizeof(sText));
  return sText;
}
