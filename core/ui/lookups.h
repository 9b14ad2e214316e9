#pragma once
#include "core/lookupkinds.h"
#include "core/query.h"

#include <QVariantHash>

#include <functional>
#include <optional>

class QWidget;

// How a form of the window kit picks a record through a lookup dialog. The dialogs and their
// listings belong to the subsystem that keeps the records (the master data); it gives them
// to the kit at start-up (setProvider).
namespace Lookups {

// The fields of a picked row (names compared without case).
class PickedRow {
public:
    PickedRow() = default;
    explicit PickedRow(const Query& q);
    QVariant value(const QString& field) const { return m_values.value(field.toLower()); }
    // As the callers write it into their edits: dates yyyy-MM-dd, numbers in short form.
    QString text(const QString& field) const;

private:
    QVariantHash m_values;
};

struct Provider {
    // Shows the dialog of a kind modally over q as the caller loaded it; true when a row was
    // picked (q's current row).
    std::function<bool(Kind kind, Query& q, QWidget* owner)> show;
    // Loads the listing a plain pick shows (opened).
    std::function<void(Query& q, Kind kind)> loadBase;
    // Loads the vehicles a record dialog's plate picker offers (opened).
    std::function<void(Query& q, VehicleChoice which)> loadVehicles;
    // The field a pick of the kind gives a form's field (a name, a plate, a card number).
    std::function<QString(Kind kind)> nameField;
};
void setProvider(Provider provider);
const Provider& provider();

// Shows the dialog of `kind` modally over q as the caller loaded it; true when a row was
// picked (it is q's current row).
bool Show(Kind kind, Query& q, QWidget* owner);
// The plain protocol: loads the base listing, shows the dialog, returns the picked row.
std::optional<PickedRow> Pick(Kind kind, QWidget* owner);

}  // namespace Lookups
