// One desk numbering its share of documents against a shared log, for the
// test that runs several at once: numbering_worker LOG FIRSTREF COUNT
// Exit 0 when every call returned without an error.

#include "common/Error.h"
#include "localdb/Numbering.h"

#include <QCoreApplication>
#include <cstdio>

namespace {
struct Silent : nv::UiSeam {
    int msgBox(const QString &text, int, const QString &) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return nv::mb::OK;
    }
    std::optional<QString> fileDialog(const nv::FileDialogRequest &) override { return std::nullopt; }
    void doEvents() override {}
    void showModal(QDialog &) override {}
    void showPage(const QString &, const QString &) override {}
    bool confirmPrint(const QString &, const QString &) override { return false; }
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString log = QString::fromLocal8Bit(argv[1]);
    const int first = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    Silent ui;
    try {
        for (int i = 0; i < count; ++i)
            nv::localdb::UpdateShipNum(log, QString::number(first + i), 8, ui);
    } catch (const nv::Error &e) {
        std::fprintf(stderr, "error %d: %s\n", e.number(), e.description().toUtf8().constData());
        return 1;
    }
    return 0;
}
