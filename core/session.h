#pragma once
#include <QString>

// Login values, set by the login and read everywhere.
inline QString SessionUserCode;           // userk.dm
inline QString SessionUserId = QStringLiteral("001");  // userk.userid, three characters
inline QString SessionUserName;           // userk.loginuser
inline QString SessionFleet;              // userk.grant1; "管理所有车队" = every fleet
inline QString SessionModifyRight;        // "有" or "无"
inline QString CurrentFleet;              // fleet of the vehicle last saved
inline QString CompanyName;               // cl_sygsmcb.gsmc

// Window values that windows hand to each other.
inline int ChildTop = 1;
inline int ChildLeft = 1;
inline qint64 SelectedRecordId = 0;
inline QString SelectedDocumentNo;
inline bool ViewVehiclePictures = false;

// Return context handed from the status board to the return registration.
inline QString DispatchNo;
inline qint64 DispatchRowId = 0;
inline QString DispatchDriver;
inline double DispatchStartOdometer = 0;

// Clears the text login values (at the end of the program, and between tests).
void ClearSessionValues();
