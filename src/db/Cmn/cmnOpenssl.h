// OpenSSL, loaded at run time. The client never links against OpenSSL: the
// first SSL link to be initialised opens libssl and libcrypto by name and
// fills gOpenssl, through which the SSL link makes every OpenSSL call.
//
// The table keeps its historical slot names. With OpenSSL 3 four of those
// names are macros that no library exports, so their slots hold small
// adapters over OPENSSL_init_ssl / OPENSSL_init_crypto, the method slots
// hold the version-flexible TLS_server_method / TLS_client_method, and the
// peer-certificate slot holds SSL_get1_peer_certificate.
//
// Loading happens under a lock until it has once succeeded; later calls
// find the table filled and return at once.
#ifndef CMN_OPENSSL_H
#define CMN_OPENSSL_H

#include "acpDl.h"
#include "aciErrorMgr.h"
#include "acpTypes.h"

// The OpenSSL objects are opaque here.
typedef void cmnSslCtx;
typedef void cmnSsl;
typedef void cmnSslMethod;
typedef void cmnX509;
typedef void cmnX509Name;

struct cmnOpensslFunctions {
  acp_sint32_t (*mSSL_library_init)();                                                     // 0
  void (*mOPENSSL_add_all_algorithms_noconf1)();                                           // 1
  void (*mOPENSSL_add_all_algorithms_noconf)();                                            // 2
  void* mUnused3;                                                                          // 3
  cmnSslCtx* (*mSSL_CTX_new)(const cmnSslMethod* aMethod);                                 // 4
  void (*mSSL_CTX_set_info_callback)(cmnSslCtx* aCtx, void (*aCallback)(const cmnSsl*, int, int));  // 5
  acp_sint32_t (*mSSL_CTX_use_certificate_file)(cmnSslCtx* aCtx, const char* aFile, int aType);       // 6
  void (*mSSL_CTX_set_default_passwd_cb)(cmnSslCtx* aCtx, void* aCallback);                // 7
  acp_sint32_t (*mSSL_CTX_use_PrivateKey_file)(cmnSslCtx* aCtx, const char* aFile, int aType);        // 8
  acp_sint32_t (*mSSL_CTX_check_private_key)(const cmnSslCtx* aCtx);                       // 9
  const cmnSslMethod* (*mTLSv1_server_method)();                                           // 10
  const cmnSslMethod* (*mTLSv1_client_method)();                                           // 11
  acp_sint32_t (*mSSL_CTX_set_cipher_list)(cmnSslCtx* aCtx, const char* aList);            // 12
  const char* (*mSSL_CIPHER_get_name)(const void* aCipher);                                // 13
  const void* (*mSSL_get_current_cipher)(const cmnSsl* aSsl);                              // 14
  void (*mSSL_CTX_set_verify_depth)(cmnSslCtx* aCtx, int aDepth);                          // 15
  acp_sint32_t (*mSSL_CTX_load_verify_locations)(cmnSslCtx* aCtx, const char* aFile, const char* aPath);  // 16
  acp_sint32_t (*mSSL_CTX_set_default_verify_paths)(cmnSslCtx* aCtx);                      // 17
  long (*mSSL_CTX_ctrl)(cmnSslCtx* aCtx, int aCmd, long aLarg, void* aParg);               // 18
  void (*mSSL_CTX_set_client_CA_list)(cmnSslCtx* aCtx, void* aList);                       // 19
  void (*mSSL_CTX_set_verify)(cmnSslCtx* aCtx, int aMode, void* aCallback);                // 20
  void (*mSSL_CTX_free)(cmnSslCtx* aCtx);                                                  // 21
  cmnX509* (*mSSL_get_peer_certificate)(const cmnSsl* aSsl);                               // 22
  long (*mSSL_get_verify_result)(const cmnSsl* aSsl);                                      // 23
  void* (*mSSL_load_client_CA_file)(const char* aFile);                                    // 24
  acp_sint32_t (*mSSL_set_cipher_list)(cmnSsl* aSsl, const char* aList);                   // 25
  void (*mSSL_set_quiet_shutdown)(cmnSsl* aSsl, int aMode);                                // 26
  acp_sint32_t (*mSSL_shutdown)(cmnSsl* aSsl);                                             // 27
  void (*mSSL_free)(cmnSsl* aSsl);                                                         // 28
  acp_sint32_t (*mSSL_get_error)(const cmnSsl* aSsl, int aResult);                         // 29
  void (*mSSL_load_error_strings)();                                                       // 30
  unsigned long (*mERR_get_error)();                                                       // 31
  char* (*mERR_error_string)(unsigned long aCode, char* aBuffer);                          // 32
  acp_sint32_t (*mSSL_read)(cmnSsl* aSsl, void* aBuffer, int aSize);                       // 33
  acp_sint32_t (*mSSL_write)(cmnSsl* aSsl, const void* aBuffer, int aSize);                // 34
  cmnSsl* (*mSSL_new)(cmnSslCtx* aCtx);                                                    // 35
  acp_sint32_t (*mSSL_connect)(cmnSsl* aSsl);                                              // 36
  acp_sint32_t (*mSSL_set_fd)(cmnSsl* aSsl, int aFd);                                      // 37
  acp_sint32_t (*mSSL_accept)(cmnSsl* aSsl);                                               // 38
  const char* (*mSSL_state_string_long)(const cmnSsl* aSsl);                               // 39
  const char* (*mSSL_alert_type_string_long)(int aValue);                                  // 40
  const char* (*mSSL_alert_desc_string_long)(int aValue);                                  // 41
  cmnX509Name* (*mX509_get_subject_name)(const cmnX509* aCert);                            // 42
  char* (*mX509_NAME_oneline)(const cmnX509Name* aName, char* aBuffer, int aSize);         // 43
  acp_sint32_t (*mX509_NAME_get_text_by_NID)(const cmnX509Name* aName, int aNid, char* aBuffer, int aSize);  // 44
  cmnX509Name* (*mX509_get_issuer_name)(const cmnX509* aCert);                             // 45
  void (*mX509_free)(cmnX509* aCert);                                                      // 46
  // The bounded error text (the table's ERR_error_string writes into one
  // static buffer that threads would share).
  void (*mERR_error_string_n)(unsigned long aCode, char* aBuffer, acp_size_t aSize);
};

// SSL_get_error results the link acts on.
constexpr acp_sint32_t CMN_SSL_ERROR_WANT_READ = 2;
constexpr acp_sint32_t CMN_SSL_ERROR_WANT_WRITE = 3;
constexpr acp_sint32_t CMN_SSL_ERROR_SYSCALL = 5;

extern cmnOpensslFunctions gOpenssl;
extern acp_dl_t gSslHandle;
extern acp_dl_t gCryptoHandle;

// Opens libssl, then libcrypto (each as "lib<name>.so", then as
// "lib<name>.so.3"), and looks every function up into aTable. 0; or -1 with
// cmERR_DL_OPEN_FAIL / cmERR_DL_SYMBOL_FAIL ("ssl" or "crypto" and the
// loader's text) and both libraries closed again. Once a load succeeded,
// later calls return 0 without touching the table.
ACI_RC cmnOpensslInitialize(cmnOpensslFunctions* aTable);
// Closes whichever library is open and clears its handle; the next
// initialisation loads afresh. 0.
ACI_RC cmnOpensslDestroy();
// The text of the oldest error in OpenSSL's queue (which it removes), in a
// buffer of the calling thread that the next call overwrites.
const acp_char_t* cmnOpensslErrorMessage(cmnOpensslFunctions* aTable);
// The text of the error code aCode, in the same thread buffer.
const acp_char_t* cmnOpensslErrorText(cmnOpensslFunctions* aTable, unsigned long aCode);

#endif  // CMN_OPENSSL_H
