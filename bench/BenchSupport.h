#pragma once
// What the benchmarks share: a seam that answers nothing and shows nothing.

#include "common/UiSeam.h"

#include <optional>

namespace nv::bench {

struct SilentUi : UiSeam {
    int msgBox(const QString &, int, const QString &) override { return mb::OK; }
    std::optional<QString> fileDialog(const FileDialogRequest &) override { return std::nullopt; }
    void doEvents() override {}
    void showModal(QDialog &) override {}
    void showPage(const QString &, const QString &) override {}
    bool confirmPrint(const QString &, const QString &) override { return false; }
};

} // namespace nv::bench
