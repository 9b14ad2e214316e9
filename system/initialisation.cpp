/*
 * Deletes the rows of a fixed list of tables, group by group in one transaction, and reports a
 * progress position after each group.
 */
#include "system/initialisation.h"

#include "core/db/database.h"
#include "core/query.h"

namespace Initialisation {

const std::vector<Group>& Groups() {
    static const std::vector<Group> groups = {
        {{"cl_bmb", "cl_bsjb", "cl_bxdqb", "cl_bxjlb"}, 10},
        {{"cl_bydqb", "cl_ccdjb", "cl_cldab", "cl_cltpb", "cl_fylbb"}, 30},
        {{"cl_gbxxb", "cl_gfdqb", "cl_gfglb"}, 60},
        {{"cl_hcdjb", "cl_jsyb", "cl_jsytpb", "cl_jyjlb", "cl_jzdqb", "cl_njdqb", "cl_pjb"}, 70},
        {{"cl_sgb", "cl_sgzpb", "cl_srgl", "cl_sygsmcb", "cl_tmpxhmxb", "cl_wbjlb", "cl_wbpjb",
          "cl_wbqcb", "cl_wldwb", "cl_wzjlb"}, 80},
        {{"cl_xhmxb", "cl_xtbmb", "cl_ycsqb", "cl_ygb", "cl_yjjlb"}, 95},
        {{"cl_ykczb", "cl_ykxxb"}, 100},
    };
    return groups;
}

void Run(const std::function<void(int)>& progress, const std::vector<Group>& groups) {
    RunInTransaction([&] {
        for (const Group& g : groups) {
            // A table name cannot be a bound parameter, so it is joined into the statement; groups
            // must hold plain table names.
            for (const QString& table : g.tables) Query().sql(QStringLiteral("delete from ") + table).exec();
            // Reported before the commit, so 100 means the last group is emptied, not yet that the
            // change is final. An empty callback is allowed.
            if (progress) progress(g.progress);
        }
    });
}

}  // namespace Initialisation
