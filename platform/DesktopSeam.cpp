#include "platform/DesktopSeam.h"

#include "platform/PageView.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <memory>

namespace nv {

int DesktopSeam::msgBox(const QString &text, int flags, const QString &title)
{
    QMessageBox box(parent_);
    box.setLayoutDirection(Qt::RightToLeft);
    box.setWindowTitle(title);
    box.setText(text);
    switch (flags & 0x70) {
    case mb::Critical: box.setIcon(QMessageBox::Critical); break;
    case mb::Question: box.setIcon(QMessageBox::Question); break;
    case mb::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case mb::Information: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if ((flags & 0x7) == mb::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? mb::Yes : mb::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return mb::OK;
}

QStringList DesktopSeam::qtFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The label may already show the pattern; Qt reads the last brackets.
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

std::optional<QString> DesktopSeam::fileDialog(const FileDialogRequest &request)
{
    QFileDialog dlg(parent_);
    dlg.setLayoutDirection(Qt::RightToLeft);
    dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (request.save && !(request.flags & 2))
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = qtFilters(request.filter);
    dlg.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dlg.selectNameFilter(filters[request.filterIndex - 1]);
    if (!request.fileName.isEmpty())
        dlg.selectFile(request.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().first();
}

void DesktopSeam::doEvents() { QApplication::processEvents(); }

void DesktopSeam::showModal(QDialog &window) { window.exec(); }

void DesktopSeam::showPage(const QString &pagePath, const QString &title)
{
    // Stays open after the run, like the browser window it stands for, and
    // goes away with its own close button.
    QDialog *viewer = page::createViewer(pagePath, title, false, parent_);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setModal(false);
    viewer->show();
}

bool DesktopSeam::confirmPrint(const QString &pagePath, const QString &title)
{
    std::unique_ptr<QDialog> viewer(page::createViewer(pagePath, title, true, parent_));
    return viewer->exec() == QDialog::Accepted;
}

} // namespace nv
