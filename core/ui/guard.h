#pragma once
#include "core/inputerror.h"

#include <QString>

#include <functional>

class QWidget;

// Runs the body of an event handler. A database or conversion error ends the handler with
// its message shown; any other exception with a short Chinese message (never a library's own
// text); no exception reaches the Qt event loop. Returns false after an error.
bool Guarded(const std::function<void()>& body);


// Names the column a field of a hand-built window edits: when a handler ends with an input
// error about that column, the message is shown and the focus goes to the field.
void SetFieldColumn(QWidget* field, const QString& column);
// Puts the focus into the field of `window` named for `column`, if it has one that can take it
// (for a refusal the window shows itself).
void FocusFieldOf(QWidget* window, const QString& column);
