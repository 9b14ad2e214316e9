#pragma once
#include <QStringList>

#include <functional>
#include <vector>

// The system initialisation: empties the master data, fuel, repair, compliance, leave,
// dispatch, ledger and due tables and the company row. It keeps the fleets, the operators
// and their rights, the transport orders with their costs, the finance tables, the ETC,
// tyre, second-level maintenance and affiliation records, the other reminder items, the
// notices and the local work database.
namespace Initialisation {

// Tables emptied together, in order, and the position of the progress bar (0 to 100) after
// them.
struct Group {
    QStringList tables;
    int progress;
};

// The tables the initialisation empties, in the order it empties them.
const std::vector<Group>& Groups();

// Empties every table of `groups` in order ("delete from <table>"), reporting the position
// of each group when it is done, all in one transaction: when a statement fails, every
// table keeps its rows and the DbError is thrown.
void Run(const std::function<void(int progress)>& progress, const std::vector<Group>& groups = Groups());

}  // namespace Initialisation
