#include "app/commands.h"

#include "core/operators_window.h"
#include "core/rights_window.h"
#include "core/support_window.h"

// One line per built window. Whether it is a child window or a modal dialog, whether the
// vehicle status board stays open, and the window's class name come from the menu layout.
const std::vector<WindowOpener>& WindowOpeners() {
    static const std::vector<WindowOpener> table = {
        {QStringLiteral("s_czygl"), [] { return new Tuserfm; }},
        {QStringLiteral("s_sqgl"), [] { return new Tyhsqglfm; }},
        {QStringLiteral("N4"), [] { return new TFormzxbz; }},
    };
    return table;
}
