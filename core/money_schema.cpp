/*
 * Describes a one-step migration of the main database, carried out by
 * Dialect::bringNumbersToScale.
 */
#include "core/money_schema.h"

#include "core/db/dialect.h"

SchemaModule moneySchema() {
    return {QStringLiteral("money"), DbTarget::Main, [] {
                return std::vector<Migration>{
                    {QStringLiteral("money.0001.fixed_scale"), {}, &Dialect::bringNumbersToScale}};
            }};
}
