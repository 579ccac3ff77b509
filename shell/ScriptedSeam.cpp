/*
 * Records every message box, file dialog request, page and modal window the desk shows, and
 * answers each from a queue filled beforehand, taken from the front. When a queue runs out, a
 * question gets Yes, a file dialog is cancelled and a modal window closes untouched. With echo on,
 * each box and page is also written to standard error as one line.
 */
#include "shell/ScriptedSeam.h"

#include "platform/FileSystem.h"

#include <QDialog>

#include <cstdio>

namespace nv {

int ScriptedSeam::msgBox(const QString &text, int flags, const QString &title)
{
    messages_.append({title, text, flags});
    if (echo_) {
        // One line per box, so scripts can read them line by line.
        QString flat = text;
        // Replacing "\r\n" first makes it one space rather than two.
        flat.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        echo(QStringLiteral("MSGBOX ") + title + QStringLiteral(": ") + flat);
    }
    // The low three bits choose the buttons; anything but Yes/No is answered OK without using a
    // scripted answer.
    if ((flags & 0x7) != mb::YesNo)
        return mb::OK;
    return nextAnswer() ? mb::Yes : mb::No;
}

bool ScriptedSeam::nextAnswer()
{
    if (answers_.empty())
        return true;
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

void ScriptedSeam::echo(const QString &line) const
{
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

void ScriptedSeam::showPage(const QString &pagePath, const QString &title)
{
    windowsShown_ << title + QStringLiteral(": ") + pagePath;
    if (echo_)
        echo(QStringLiteral("PAGE ") + title + QStringLiteral(": ") + fs::nativePath(pagePath));
}

bool ScriptedSeam::confirmPrint(const QString &pagePath, const QString &title)
{
    showPage(pagePath, title);
    // Records the page, then takes the next answer, as a Yes/No box does.
    return nextAnswer();
}

std::optional<QString> ScriptedSeam::fileDialog(const FileDialogRequest &request)
{
    dialogs_.append(request);
    if (choices_.empty())
        return std::nullopt;
    QString path = choices_.front();
    choices_.pop_front();
    return path;
}

void ScriptedSeam::showModal(QDialog &window)
{
    windowsShown_ << window.windowTitle();
    if (!modalSteps_.empty()) {
        // The steps are removed before they run, so a modal window they open takes the next entry.
        auto steps = std::move(modalSteps_.front());
        modalSteps_.pop_front();
        steps(window);
    }
}

} // namespace nv
