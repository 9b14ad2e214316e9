#pragma once
#include "masterdata/masterwindows.h"
#include "costs/costdialogs.h"

#include <QWidget>

class QTabWidget;

// The ETC window: cards, top-ups and the toll payments outside a trip, one list per tab.

// 编辑ETC: a new card (stays open for the next) or the edit of one. A balance changed in the
// edit overwrites the stored one unless a top-up or payment changed it since the card was
// opened (EtcCards::SaveCardEdit).
class Tformxzetc : public MasterForm {
    Q_OBJECT
public:
    Tformxzetc(QWidget* owner, bool edit);
    void fill(const Query& row) override;

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& texts, qint64* iid) override;

private:
    double m_shownBalance = 0;       // the stored balance the edit was opened with
    QString m_shownBalanceText;
};

// ETC充值管理: a top-up of the card found by its number or plate.
class TFormxzectcz : public MasterForm {
    Q_OBJECT
public:
    explicit TFormxzectcz(QWidget* owner);

protected:
    std::optional<Master::Refusal> writeRecord(const Master::Texts& t, qint64* iid) override;
};

// ETC消费管理 of the ETC window: the per-trip ETC toll without a trip.
class TFormetcxh : public TFormbtetcxh {
    Q_OBJECT
public:
    explicit TFormetcxh(QWidget* owner);
};

// 过路费（现金） of the ETC window: the per-trip cash toll without a trip.
class TFormgsxj : public TFormbtgsxj {
    Q_OBJECT
public:
    explicit TFormgsxj(QWidget* owner);
};

// One tab of the ETC window.
class EtcPage : public MasterListWindow {
    Q_OBJECT
public:
    enum Kind { Cards, TopUps, CardPayments, CashPayments };
    EtcPage(Kind kind, QWidget* parent);

protected:
    bool deleteCurrent() override;

private:
    Kind m_kind;
};

// ETC管理: the tabs ETC登记管理 and ETC充值; the two payment tabs are present but hidden.
class TFormetcgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormetcgl(QWidget* parent = nullptr);
    EtcPage* page(EtcPage::Kind kind) const { return m_pages.at(kind); }
    QTabWidget* PageControl1 = nullptr;

private:
    QList<EtcPage*> m_pages;
};
