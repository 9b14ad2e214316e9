#pragma once
#include <QString>

class QMenuBar;

// The rights of core/rights.h as the windows apply them.

// Modify right: false (after the message "您没有此权限！") when the operator's right is
// exactly "无"; "有" or empty allow. Call at the start of an edit or delete handler.
bool CheckModifyRight();

// Enables the items of the governed top-level menus (every menu but the last, 帮助) from
// the rights rows of `userCode`; 退出管理 and 退出 are always enabled. Items of the last
// menu and the top-level menus themselves are left as they are.
void ApplyMenuRights(QMenuBar* bar, const QString& userCode);
