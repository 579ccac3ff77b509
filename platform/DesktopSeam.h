#pragma once
// The seam answered by real dialogs on the desk's screen.

#include "common/UiSeam.h"
#include "platform/PageView.h"

#include <functional>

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

    // Where the viewers print: `chosen` names the printer chosen on the
    // panel (empty for none), asked each time a page prints; without a
    // choice, the user's default printer.
    void setPrinterChoice(std::function<QString()> chosen) { chosenPrinter_ = std::move(chosen); }

    // "Name|pattern|Name|pattern" -> Qt's "Name (pattern);;..." list.
    static QStringList qtFilters(const QString &filter);

private:
    page::PrinterChoice printerChoice() const;
    QWidget *parent_;
    std::function<QString()> chosenPrinter_;
};

} // namespace nv
