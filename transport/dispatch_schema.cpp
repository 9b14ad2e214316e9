/*
 * Creates cl_ccdjb, the table that Dispatch::Save inserts into and SaveReturn completes, as a
 * single migration of the main database; one row serves both halves of a trip, so the return
 * columns are part of the same table.
 */
#include "transport/dispatch_schema.h"

#include "core/numbering.h"

SchemaModule dispatchSchema() {
    return {QStringLiteral("dispatch"), DbTarget::Main, [] {
                // The document number index serves SaveReturn, which finds its row by rsqdh; the
                // index on plate and iid matches the filter and the sort order of TripToReturn's
                // two queries.
                std::vector<Migration> m;
                // One row per dispatch, keyed by its SQ number (rsqdh); the return columns
                // (Hcsj and after) stay empty until the vehicle comes back.
                m.push_back({QStringLiteral("dispatch.0001.cl_ccdjb"),
                             {QStringLiteral(
                                  "create table cl_ccdjb (iid IDENTITY, rsqdh text(16), sqdh integer, cphm text(20), "
                                  "Ycbm text(100), Ccsj datetime, yclx text(20), Ycrxm text(50), Sxry text(100), "
                                  "Jsrxm text(50), Toaddr text(255), wldw text(100), Ccyy text(255), Cclc float, "
                                  "Yjhcsj datetime, Ccbz text(255), Czy text(20), sscd text(50), drq datetime, "
                                  "Hcsj datetime, Hclc float, Bcxc float, Ccts float, Yfsr float, Btbz float, "
                                  "Glbt float, Clbt float, Jbbt float, Glf float, Xcf float, Tcf float, Jsf float, "
                                  "Qtfy float, Tcwz text(100), Hcbz text(255))"),
                              DocumentNoIndexDdl(DocKind::Dispatch),
                              QStringLiteral("create index ix_cl_ccdjb_cphm on cl_ccdjb (cphm, iid)")},
                             {}});
                return m;
            }};
}
