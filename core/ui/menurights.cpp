/*
 * Applies an operator's rights to the windows: a gate for edit handlers, and a pass over a menu
 * bar that matches object names against the granted names.
 */
#include "core/ui/menurights.h"

#include "core/ui/prompt.h"
#include "core/rights.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

bool CheckModifyRight() {
    if (!HasModifyRight()) {
        Prompt::info(QStringLiteral("您没有此权限！"));
        return false;
    }
    return true;
}

void ApplyMenuRights(QMenuBar* bar, const QString& userCode) {
    const QSet<QString> granted = [&] {
        const QStringList names = Rights::grantedNames(userCode);
        return QSet<QString>(names.begin(), names.end());
    }();
    QList<QMenu*> menus;
    for (QAction* a : bar->actions())
        if (a->menu()) menus << a->menu();
    if (!menus.isEmpty()) menus.removeLast();   // 帮助 is never governed
    for (QMenu* menu : menus) {
        // A missing grant does not disable the menu itself; only its items are switched both ways.
        if (granted.contains(menu->objectName())) menu->setEnabled(true);
        for (QAction* item : menu->actions()) {
            // An item without an object name can match no right, so it keeps its state.
            if (item->isSeparator() || item->objectName().isEmpty()) continue;
            item->setEnabled(granted.contains(item->objectName()));
        }
    }
    // Every operator can exit.
    for (QMenu* menu : menus) {
        // Must follow the loop above, which may just have disabled s_tc.
        if (menu->objectName() == QStringLiteral("m_tcgl")) menu->setEnabled(true);
        for (QAction* item : menu->actions())
            if (item->objectName() == QStringLiteral("s_tc")) item->setEnabled(true);
    }
}
