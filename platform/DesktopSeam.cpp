#include "platform/DesktopSeam.h"

#include "platform/HebrewUi.h"
#include "platform/PageView.h"
#include "platform/Printers.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMessageBox>
#include <QStringList>
#include <QTreeView>
#include <algorithm>
#include <memory>

namespace nv {

namespace {

// The file list's "modified" column in the desk's date form, day first.
class DeskDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == ModifiedColumn)
            return files->lastModified(mapToSource(index)).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        return QIdentityProxyModel::data(index, role);
    }
    // Headings over the left-to-right columns start at the left, as the
    // names under them do.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        return QIdentityProxyModel::headerData(section, o, role);
    }

    static constexpr int ModifiedColumn = 3;
    static QString sample() { return QStringLiteral("88/88/8888 88:88"); }
};

// The dialog's frame, buttons and labels read right to left; what shows
// paths, file names, patterns and dates keeps its own left-to-right order,
// which a right-to-left line would scramble ("/tmp/out" as "tmp/out/").
void keepNamesLeftToRight(QFileDialog &dlg)
{
    for (const char *name : {"lookInCombo", "fileNameEdit", "fileTypeCombo", "listView", "treeView"})
        if (auto *w = dlg.findChild<QWidget *>(QLatin1String(name)))
            w->setLayoutDirection(Qt::LeftToRight);
    // The dates get room for the whole of themselves.
    if (auto *details = dlg.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *h = details->header();
        const int wide = h->fontMetrics().horizontalAdvance(DeskDates::sample()) + 3 * h->fontMetrics().averageCharWidth();
        h->resizeSection(DeskDates::ModifiedColumn, std::max(h->sectionSize(DeskDates::ModifiedColumn), wide));
    }
}

// "Name (*.nds)" with the pattern "*.nds" already says it.
bool showsPattern(const QString &label, const QString &pattern, const QString &shown)
{
    const QString l = label.trimmed();
    auto endsWith = [&l](const QString &p) {
        return l.endsWith(QLatin1Char('(') + p.trimmed() + QLatin1Char(')'), Qt::CaseInsensitive);
    };
    return endsWith(pattern) || endsWith(shown);
}

} // namespace

int DesktopSeam::msgBox(const QString &text, int flags, const QString &title)
{
    hebrew::prepareApplication();
    QMessageBox box(parent_);
    hebrew::dressWindow(box);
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
        // Qt reads the patterns from the label's last brackets.
        if (showsPattern(parts[i], parts[i + 1], patterns))
            out << parts[i].trimmed();
        else
            out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

std::optional<QString> DesktopSeam::fileDialog(const FileDialogRequest &request)
{
    hebrew::prepareApplication();
    // Qt's own dialog: it speaks the desk's language and direction, which a
    // desktop's native one would not.
    QFileDialog dlg(parent_);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setProxyModel(new DeskDates(&dlg));
    keepNamesLeftToRight(dlg);
    hebrew::dressWindow(dlg);
    // Room for the four columns without a scroll bar, on any desk screen.
    dlg.resize(dlg.size().expandedTo(QSize(760, 460)));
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

page::PrinterChoice DesktopSeam::printerChoice() const
{
    // The panel's printer list at the moment of printing, else the user's
    // default printer.
    return [chosen = chosenPrinter_] {
        const QString name = chosen ? chosen() : QString();
        return name.isEmpty() ? printers::defaultPrinter() : name;
    };
}

void DesktopSeam::showPage(const QString &pagePath, const QString &title)
{
    // Stays open after the run, like the browser window it stands for, and
    // goes away with its own close button.
    QDialog *viewer = page::createPageViewer(pagePath, title, printerChoice(), parent_);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(viewer, &QDialog::finished, viewer, &QObject::deleteLater);
    viewer->setModal(false);
    viewer->show();
}

bool DesktopSeam::confirmPrint(const QString &pagePath, const QString &title)
{
    // The labels are shown on the stock of the printer they go to: the
    // run has already made it the default.
    const page::Paper paper = page::paperFor(printerChoice()());
    std::unique_ptr<QDialog> viewer(page::createLabelViewer(pagePath, title, paper, parent_));
    return viewer->exec() == QDialog::Accepted;
}

} // namespace nv
