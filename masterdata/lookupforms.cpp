/*
 * Connects the lookup dialogs to the master data windows. One function maps seven lookup kinds to
 * factories for their add forms; the other registers the dialogs and passes on the source of fleet
 * choices.
 */
#include "masterdata/lookupforms.h"

#include "masterdata/basicwindows.h"
#include "masterdata/driverwindows.h"
#include "masterdata/employeewindows.h"
#include "masterdata/lookupdialogs.h"
#include "masterdata/masterwindows.h"
#include "masterdata/partnerwindows.h"
#include "masterdata/partwindows.h"
#include "masterdata/vehiclewindows.h"

namespace {
template <class Form>
Lookups::AddFormFactory formOf() {
    // The form is built when the factory is called, not at registration, and the stated return
    // type gives every form the same signature.
    return [](QWidget* parent) -> QDialog* { return new Form(parent); };
}
}  // namespace

void RegisterLookupAddForms() {
    using K = Lookups::Kind;
    Lookups::setAddForm(K::CodeName, formOf<TFormxzbm>());
    Lookups::setAddForm(K::Department, formOf<TFormxzgsbm>());
    Lookups::setAddForm(K::PartnerUnit, formOf<TFormxzwldw>());
    Lookups::setAddForm(K::Employee, formOf<TFormxzyg>());
    Lookups::setAddForm(K::Part, formOf<TFormxzpj>());
    Lookups::setAddForm(K::Vehicle, formOf<TFormxzcl>());
    Lookups::setAddForm(K::Driver, formOf<TFormxzjsy>());
}

void RegisterMasterdataKit() {
    Lookups::RegisterLookupDialogs();
    SetFleetChoices([](Tables::FleetSource source) { return Tables::FleetChoices(source); });
}
