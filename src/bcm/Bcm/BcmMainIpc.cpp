// The framework's own IPC rows. Their handlers serve the statistics,
// domain-status, change-notice and announcement messages and the routing
// answers.
#include "BcmMain.h"

IpcMsgHandler defaultIpcMsgHandler[9] = {
    {"CSCF_rqSipStat", 0x01950E3F, bcmDefaultMsgHandler, nullptr},
    {"CSCF_rqDomSts", 0x01950E32, bcmDefaultMsgHandler, nullptr},
    {"CSCF_rsDomSts", 0x02950E32, bcmDefaultMsgHandler, nullptr},
    {"CSCF_nfShmInfo", 0x03950E3E, bcmDefaultMsgHandler, nullptr},
    {"CSCF_nfOperComplete", 0x03950E29, bcmDefaultMsgHandler, nullptr},
    {"CSCF_nfSessEstablished", 0x03950E28, bcmDefaultMsgHandler, nullptr},
    {"CSCF_rsTran", 0x02950E2E, bcmNrcMsgHandler, nullptr},
    {"CSCF_rsDomainTran", 0x02950E2F, bcmNrcMsgHandler, nullptr},
    {nullptr, 0, nullptr, nullptr}};
