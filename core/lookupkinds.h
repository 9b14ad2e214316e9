#pragma once

// The lookups a form's field can pick from, named for the window kit; the subsystem that
// keeps the records behind them gives the dialogs and listings (see the kit's lookups.h).
namespace Lookups {

enum class Kind {
    CodeName,
    Department,
    PartnerUnit,
    Employee,
    FuelCard,
    Guest,
    Part,
    Application,
    GoodsType,
    Product,
    Vehicle,
    Driver,
};

// Which vehicles a record dialog's plate picker offers.
enum class VehicleChoice {
    AvailableInScope,   // state "可用", in the operator's fleet scope
    Available,          // state "可用", every fleet
    AllInScope,         // every vehicle of the operator's fleet scope
    All,                // every vehicle
};

}  // namespace Lookups
