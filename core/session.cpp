/*
 * Puts the login, record and dispatch values back to their starting state; ChildTop and ChildLeft
 * are left as they are.
 */
#include "core/session.h"

void ClearSessionValues() {
    SessionUserCode.clear();
    SessionUserId = QStringLiteral("001");
    SessionUserName.clear();
    SessionFleet.clear();
    SessionModifyRight.clear();
    CurrentFleet.clear();
    CompanyName.clear();
    SelectedRecordId = 0;
    SelectedDocumentNo.clear();
    ViewVehiclePictures = false;
    DispatchNo.clear();
    DispatchRowId = 0;
    DispatchDriver.clear();
    DispatchStartOdometer = 0;
}
