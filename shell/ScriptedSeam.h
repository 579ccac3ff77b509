#pragma once
// The seam for the headless host and the tests: questions are answered from
// a script, file dialogs return scripted names, and everything shown is kept
// (and, when asked, written to standard error) so a caller can check it.

#include "common/UiSeam.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

namespace nv {

struct ShownMessage {
    QString title;
    QString text;
    int flags = 0;
};

class ScriptedSeam : public UiSeam {
public:
    // Yes/No answers in order; when none is left the answer is Yes.
    void answer(bool yes) { answers_.push_back(yes); }
    // The file name the next dialog returns; none left means cancel.
    void choose(const QString &path) { choices_.push_back(path); }
    void setEcho(bool echo) { echo_ = echo; }
    // Steps to take in the next modal window before it closes, as a clerk
    // would (type, click); none: it closes as soon as it is shown.
    void onNextModal(std::function<void(QDialog &)> steps) { modalSteps_.push_back(std::move(steps)); }

    int msgBox(const QString &text, int flags, const QString &title) override;
    std::optional<QString> fileDialog(const FileDialogRequest &request) override;
    // What happens each time the desk lets pending events run, as a
    // clerk's click or another program would meanwhile.
    void onEvents(std::function<void()> happening) { onEvents_ = std::move(happening); }
    void doEvents() override
    {
        ++eventRuns_;
        if (onEvents_)
            onEvents_();
    }
    void showModal(QDialog &window) override;
    // Pages are kept as "title: path" in windowsShown; a print question
    // takes the next Yes/No answer.
    void showPage(const QString &pagePath, const QString &title) override;
    bool confirmPrint(const QString &pagePath, const QString &title) override;

    const QList<ShownMessage> &messages() const { return messages_; }
    const QList<FileDialogRequest> &dialogs() const { return dialogs_; }
    const QStringList &windowsShown() const { return windowsShown_; }
    int eventRuns() const { return eventRuns_; }
    void clear() { messages_.clear(); dialogs_.clear(); }

private:
    bool nextAnswer();
    void echo(const QString &line) const;
    std::deque<bool> answers_;
    std::deque<QString> choices_;
    std::deque<std::function<void(QDialog &)>> modalSteps_;
    std::function<void()> onEvents_;
    QStringList windowsShown_;
    QList<ShownMessage> messages_;
    QList<FileDialogRequest> dialogs_;
    int eventRuns_ = 0;
    bool echo_ = false;
};

} // namespace nv
