#pragma once
// The add and edit dialogs of a kit list window, opened as its 新增 and 修改 open them, for
// tests that drive a record window's dialogs by their control names.
#include "core/ui/listwindows.h"

#include <memory>

namespace drive {

// The add dialog of a list, reloading it after each save like 新增 does.
inline std::unique_ptr<MasterForm> addDialog(MasterListWindow& w) {
    std::unique_ptr<MasterForm> f(w.desc().addForm(&w));
    f->setAfterSave([&w] { w.reloadTable(); });
    f->show();
    return f;
}

// The edit dialog of the list's current row, reloading like 修改 does.
inline std::unique_ptr<MasterForm> editDialog(MasterListWindow& w) {
    std::unique_ptr<MasterForm> f(w.desc().editForm(&w));
    f->fill(w.list());
    f->setAfterSave([&w] { w.reloadTable(true); });
    f->show();
    return f;
}

}  // namespace drive
