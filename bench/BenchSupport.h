#pragma once
// What the benchmarks share: a seam that answers nothing and shows nothing,
// a day of documents to build the end-of-day files from, and the median of
// several timed runs.

#include "common/UiSeam.h"
#include "tests/LogFixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace nv::bench {

struct SilentUi : UiSeam {
    int msgBox(const QString &, int, const QString &) override { return mb::OK; }
    std::optional<QString> fileDialog(const FileDialogRequest &) override { return std::nullopt; }
    void doEvents() override {}
    void showModal(QDialog &) override {}
    void showPage(const QString &, const QString &) override {}
    bool confirmPrint(const QString &, const QString &) override { return false; }
};

// Ready document i of carrier 3 as a busy day has them: Hebrew names with
// quotes and commas, addresses on two lines, empty fields, now and then a
// character windows-1255 lacks.
inline test::Fields dayDocument(int i)
{
    const QVariant none;
    return {{QStringLiteral("Reference1"), 100000 + i},
            {QStringLiteral("Packs"), 1 + i % 3},
            {QStringLiteral("Plates"), i % 4 == 0},
            {QStringLiteral("UPSNum"), 1000000000.0 + 3 * i},
            {QStringLiteral("UPSCode"), QStringLiteral("%1-01").arg(1000000000 + 3 * i)},
            {QStringLiteral("CustNum"), QStringLiteral("C%1").arg(i % 5000)},
            {QStringLiteral("CustName"), QStringLiteral("לקוח מספר %1, \"בע\"מ\"").arg(i)},
            {QStringLiteral("Address1"), QStringLiteral("רחוב הרצל %1\r\nקומה 2").arg(i % 200)},
            {QStringLiteral("Address2"), i % 3 == 0 ? none : QVariant(QStringLiteral("כניסה ב"))},
            {QStringLiteral("City"), i % 50 == 0 ? QVariant(QStringLiteral("תל אביב \U0001F69A")) : QVariant(QStringLiteral("תל אביב"))},
            {QStringLiteral("Phone"), QStringLiteral("03-%1").arg(5000000 + i)},
            {QStringLiteral("Mobile"), i % 2 ? none : QVariant(QStringLiteral("+972-50-%1").arg(i))},
            {QStringLiteral("CODValue"), i % 7 == 0 ? QVariant(150.5 + i % 10) : none},
            {QStringLiteral("CODDate"), i % 7 == 0 ? QVariant(QDateTime(QDate(2026, 12, 8), QTime(10, 0))) : none},
            {QStringLiteral("CODRemark"), i % 7 == 0 ? QVariant(QStringLiteral("מזומן בלבד")) : none},
            {QStringLiteral("PayType"), i % 5 == 0 ? QVariant(QStringLiteral("C/C")) : none},
            {QStringLiteral("CargoDetails"), i % 9 == 0 ? QVariant(QStringLiteral("?")) : QVariant(QStringLiteral("שביר"))}};
}

inline QByteArray sha256Of(const QString &path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return h.result().toHex();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The median of `runs` timings of `once`, in seconds.
inline double medianSeconds(int runs, const std::function<void()> &once)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        once();
        t.push_back(clock.nsecsElapsed() / 1e9);
    }
    return median(t);
}

} // namespace nv::bench
