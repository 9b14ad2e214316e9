/*
 * Builds the cost pages and sets each one into a tab that the transport window already has. A page
 * never reaches into the window itself: the lambdas registered here hand it the trip picker and
 * the current trip, and its backRequested signal leads back to the trips tab. For the six cost
 * tabs a trip is set before the query runs, because the query reads the trip from the page.
 */
#include "transport/tripcostinstall.h"

#include "transport/tripcostpages.h"
#include "transport/tripdialogs.h"
#include "transport/tripwindow.h"

#include <QTabWidget>
#include <QVBoxLayout>

using TripCosts::Kind;

namespace {

// Puts `content` as the whole of the tab page.
template <class W>
W* fill(TFormclysgl* w, const char* tab, W* content) {
    // Reuses the tab's vertical box layout if it has one, since a widget can hold only one layout.
    QWidget* page = w->tab(QString::fromLatin1(tab));
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    if (!layout) layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(page);
    layout->addWidget(content);
    QObject::connect(content, &W::backRequested, w, [w] { w->pg1->setCurrentWidget(w->tab(QStringLiteral("TabSheet1"))); });
    return content;
}

}  // namespace

void InstallTripCostPages(TFormclysgl* w) {
    const TripPicker picker = [](QWidget* owner) { return Trips::PickTrip(owner); };
    const struct {
        const char* tab;
        Kind kind;
    } tabs[] = {{"TabSheet3", Kind::Fuel},   {"TabSheet4", Kind::Toll},    {"TabSheet5", Kind::OtherFee},
                {"TabSheet6", Kind::Tyre},   {"TabSheet10", Kind::Repair}, {"TabSheet11", Kind::Wash}};
    for (const auto& t : tabs) {
        CostTab* tab = fill(w, t.tab, new CostTab(t.kind));
        tab->setPicker(picker);
        // The trips tab's cost buttons bring the current trip; showing the tab lists.
        w->setCostTab(QString::fromLatin1(t.tab), [tab](const Query& trip) {
            // Setting the trip first makes the query that follows list this trip's costs.
            tab->setTrip(TripOfRow(Lookups::PickedRow(trip)));
            tab->runQuery();
        });
        w->setOnTabSelected(QString::fromLatin1(t.tab), [tab] { tab->runQuery(); });
    }
    TripCostPage* page = fill(w, "TabSheet7", new TripCostPage);
    page->setPicker(picker);
    w->setCostTab(QStringLiteral("TabSheet7"), [page](const Query& trip) { page->showTrip(Lookups::PickedRow(trip)); });
    fill(w, "TabSheet8", new ProfitSummaryPage);
}
