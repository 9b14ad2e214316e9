#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <type_traits>

class QMdiArea;
class QMdiSubWindow;

// The child windows of the main window: one instance per window class, placed at
// ChildLeft/ChildTop inside the frame, freed when closed (its slot cleared then).
namespace ChildWindows {

void setArea(QMdiArea* area);   // null: child windows show as top-level windows (tests)
QMdiArea* area();

// Shows the one instance of window class `className`, creating it with `make` when there is
// none. The widget gets WA_DeleteOnClose and the object name of its class unless it has one.
QWidget* show(const QString& className, const std::function<QWidget*()>& make);

// Typed form: `auto* w = ChildWindows::open("TFormx", [] { return new TFormx; });`
template <class F>
auto open(const QString& className, F make) -> decltype(make()) {
    using W = std::remove_pointer_t<decltype(make())>;
    return qobject_cast<W*>(show(className, std::function<QWidget*()>([&]() -> QWidget* { return make(); })));
}

QWidget* find(const QString& className);   // the open instance or null
QStringList openClasses();
// Closes every open child window except those of the classes in `keep`.
void closeAll(const QStringList& keep = {});

}  // namespace ChildWindows

// Close every open child window (keeping the vehicle status board for the second).
void CloseChildWindows();
void CloseChildWindowsKeepStatus();
