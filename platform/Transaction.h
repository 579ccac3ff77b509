#pragma once
// One write transaction of the shipping log for the length of a scope:
// begun on construction, rolled back when the scope is left without a
// commit (a failure half way never leaves half of a change behind).

#include "platform/LocalDb.h"

namespace nv::db {

class Transaction {
public:
    explicit Transaction(Database &d) : d_(&d) { d.beginTrans(); }
    // Takes over a transaction the engine has already begun for `d`
    // (Database::createInEmptyFile leaves one open).
    static Transaction adopt(Database &d) { return Transaction(&d); }
    Transaction(Transaction &&other) noexcept : d_(other.d_) { other.d_ = nullptr; }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    Transaction &operator=(Transaction &&) = delete;
    ~Transaction()
    {
        if (!d_)
            return;
        try {
            d_->rollback();
        } catch (...) {
            // Leaving the scope on a failure already reported; the engine
            // drops an unfinished transaction with the connection anyway.
        }
    }

    // A commit the engine refuses leaves the transaction to be rolled back.
    void commit()
    {
        d_->commitTrans();
        d_ = nullptr;
    }

private:
    explicit Transaction(Database *d) : d_(d) {}
    Database *d_;
};

} // namespace nv::db
