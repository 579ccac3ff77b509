#pragma once
// Both imports save their rows the same way: a duplicate in a unique index
// is passed over (the row is left unsaved and the import goes on); any other
// failure ends the import.

#include "platform/LocalDb.h"

namespace nv::sbo {

inline void saveImportedRow(db::Recordset &r)
{
    try {
        r.update();
    } catch (const Error &e) {
        if (e.number() != err::DuplicateKey)
            throw;
        r.cancelUpdate();
    }
}

} // namespace nv::sbo
