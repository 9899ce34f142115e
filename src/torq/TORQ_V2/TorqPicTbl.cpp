// The point-in-call tables (TorqPicTbl.h). A slot without a handler stays
// null: the engine then logs "Not Exist Pic Function" and stops the run.
#include "TorqPicTbl.h"

#include "TorqOrigCallPic.h"
#include "TorqRegPic.h"
#include "TorqSubsPic.h"
#include "TorqTermCallPic.h"
#include "TorqTrPic.h"

static_assert(TORQ_TR_PIC_NUM == BCSM_PIC_T_Disconnect + 1 && TORQ_CALL_PIC_NUM == BCSM_PIC_T_Disconnect + 1,
              "transaction and call tables end at T_Disconnect");
static_assert(TORQ_REG_PIC_NUM == BCSM_PIC_O_Disconnect + 1 && TORQ_SUBS_PIC_NUM == BCSM_PIC_O_Disconnect + 1,
              "registration and subscription tables end at O_Disconnect");

BcsmPicFunc g_TrPicFunc[TORQ_TR_PIC_NUM] = {
    torqTr_O_Null,             // BCSM_PIC_O_Null
    torqTr_O_AuthAttempt,      // BCSM_PIC_O_AuthAttempt
    nullptr,                   // BCSM_PIC_O_EvaliFC
    torqTr_O_AnalyzeNumber,    // BCSM_PIC_O_AnalyzeNumber
    torqTr_O_SelectRoute,      // BCSM_PIC_O_SelectRoute
    torqTr_O_SendCall,         // BCSM_PIC_O_SendCall
    nullptr,                   // BCSM_PIC_O_Alerting
    nullptr,                   // BCSM_PIC_O_Active
    nullptr,                   // BCSM_PIC_O_Abandon
    torqTr_O_Disconnect,       // BCSM_PIC_O_Disconnect
    torqTr_T_Null,             // BCSM_PIC_T_Null
    torqTr_T_AuthAttempt,      // BCSM_PIC_T_AuthAttempt
    nullptr,                   // BCSM_PIC_T_EvaliFC
    torqTr_T_AnalyzeNumber,    // BCSM_PIC_T_AnalyzeNumber
    torqTr_T_SelectRoute,      // BCSM_PIC_T_SelectRoute
    torqTr_T_SendCall,         // BCSM_PIC_T_SendCall
    nullptr,                   // BCSM_PIC_T_Alerting
    nullptr,                   // BCSM_PIC_T_Active
    nullptr,                   // BCSM_PIC_T_Abandon
    torqTr_T_Disconnect,       // BCSM_PIC_T_Disconnect
};

BcsmPicFunc g_RegPicFunc[TORQ_REG_PIC_NUM] = {
    torqReg_O_Null,  // BCSM_PIC_O_Null
    torqReg_O_AuthAttempt,  // BCSM_PIC_O_AuthAttempt
    nullptr,  // BCSM_PIC_O_EvaliFC
    torqReg_O_AnalyzeNumber,  // BCSM_PIC_O_AnalyzeNumber
    torqReg_O_SelectRoute,  // BCSM_PIC_O_SelectRoute
    torqReg_O_SendCall,  // BCSM_PIC_O_SendCall
    nullptr,  // BCSM_PIC_O_Alerting
    nullptr,  // BCSM_PIC_O_Active
    nullptr,  // BCSM_PIC_O_Abandon
    torqReg_O_Disconnect,  // BCSM_PIC_O_Disconnect
};

BcsmPicFunc g_CallPicFunc[TORQ_CALL_PIC_NUM] = {
    torqCall_O_Null,  // BCSM_PIC_O_Null
    torqCall_O_AuthAttempt,  // BCSM_PIC_O_AuthAttempt
    nullptr,  // BCSM_PIC_O_EvaliFC
    torqCall_O_AnalyzeNumber,  // BCSM_PIC_O_AnalyzeNumber
    torqCall_O_SelectRoute,  // BCSM_PIC_O_SelectRoute
    torqCall_O_SendCall,  // BCSM_PIC_O_SendCall
    torqCall_O_Alerting,  // BCSM_PIC_O_Alerting
    torqCall_O_Active,  // BCSM_PIC_O_Active
    torqCall_O_Abandon,  // BCSM_PIC_O_Abandon
    torqCall_O_Disconnect,  // BCSM_PIC_O_Disconnect
    torqCall_T_Null,  // BCSM_PIC_T_Null
    torqCall_T_AuthAttempt,  // BCSM_PIC_T_AuthAttempt
    nullptr,  // BCSM_PIC_T_EvaliFC
    torqCall_T_AnalyzeNumber,  // BCSM_PIC_T_AnalyzeNumber
    torqCall_T_SelectRoute,  // BCSM_PIC_T_SelectRoute
    torqCall_T_SendCall,  // BCSM_PIC_T_SendCall
    torqCall_T_Alerting,  // BCSM_PIC_T_Alerting
    torqCall_T_Active,  // BCSM_PIC_T_Active
    torqCall_T_Abandon,  // BCSM_PIC_T_Abandon
    torqCall_T_Disconnect,  // BCSM_PIC_T_Disconnect
};

BcsmPicFunc g_SubsPicFunc[TORQ_SUBS_PIC_NUM] = {
    torqSubs_O_Null,         // BCSM_PIC_O_Null
    nullptr,                 // BCSM_PIC_O_AuthAttempt
    nullptr,                 // BCSM_PIC_O_EvaliFC
    nullptr,                 // BCSM_PIC_O_AnalyzeNumber
    torqSubs_O_SelectRoute,  // BCSM_PIC_O_SelectRoute
    torqSubs_O_SendCall,     // BCSM_PIC_O_SendCall
    nullptr,                 // BCSM_PIC_O_Alerting
    torqSubs_O_Active,       // BCSM_PIC_O_Active
    nullptr,                 // BCSM_PIC_O_Abandon
    torqSubs_O_Disconnect,   // BCSM_PIC_O_Disconnect
};
