#pragma once
#include "masterdata/masterwindows.h"

// 新增加油记录: one fuel fill of a vehicle, paid in cash or from a fuel card. The save writes
// the fill, its ledger row "加油费", the card's debit and the vehicle's odometer together
// (Costs::SaveFuel); the dialog stays open, keeps the plate and takes the next number.
class TFormxzjyjl : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzjyjl(QWidget* owner = nullptr);
    // The opener's presets: the plate and the vehicle's last-fill odometer (上次里程); both
    // survive the clearing on show.
    void presetVehicle(const QString& plate, const QString& lastOdometer);
    // Fills saved since the dialog was made.
    int savedCount() const { return m_saved; }

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& t, qint64* iid) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void paymentChanged();
    void plateLeft();
    void cardLeft();
    void readingsChanged();
    void legChanged();
    int m_saved = 0;
};

// Opens 新增加油记录 modally over `owner` and frees it when it closes. With a plate, the plate
// and that vehicle's last-fill odometer (cl_cldab.sclc) are preset: the return registration
// and the vehicle status board open it so. Returns the number of fills saved.
int OpenFuelEntry(QWidget* owner, const QString& plate = {});
