#pragma once
// The seam answered by real dialogs on the desk's screen.

#include "common/UiSeam.h"

class QWidget;

namespace nv {

class DesktopSeam : public UiSeam {
public:
    explicit DesktopSeam(QWidget *parent = nullptr) : parent_(parent) {}
    int msgBox(const QString &text, int flags, const QString &title) override;
    std::optional<QString> fileDialog(const FileDialogRequest &request) override;
    void doEvents() override;
    void showModal(QDialog &window) override;
    void showPage(const QString &pagePath, const QString &title) override;
    bool confirmPrint(const QString &pagePath, const QString &title) override;

    // "Name|pattern|Name|pattern" -> Qt's "Name (pattern);;..." list.
    static QStringList qtFilters(const QString &filter);

private:
    QWidget *parent_;
};

} // namespace nv
