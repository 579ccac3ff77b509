#pragma once
// The one place where the control meets the person in front of it: message
// boxes, file dialogs and "let pending events run". The desk window answers
// with real dialogs; the headless host and the tests answer from a script and
// keep a record of what was shown.

#include <QString>
#include <optional>

class QDialog;

namespace nv {

namespace mb {
inline constexpr int OKOnly = 0;
inline constexpr int YesNo = 4;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;

inline constexpr int OK = 1;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace mb

struct FileDialogRequest {
    bool save = false;
    int flags = 0;          // 2: ask before overwriting, 4: hide read-only box
    QString filter;         // "Name|pattern|Name|pattern"
    int filterIndex = 1;    // 1-based
    QString fileName;       // initial name
};

class UiSeam {
public:
    virtual ~UiSeam() = default;
    // flags as the original message box took them; returns mb::OK/Yes/No.
    virtual int msgBox(const QString &text, int flags, const QString &title) = 0;
    // nullopt when the person cancelled.
    virtual std::optional<QString> fileDialog(const FileDialogRequest &request) = 0;
    virtual void doEvents() = 0;
    // Shows a loaded window modally and returns when it is closed. Without a
    // screen the window is closed at once (after any scripted steps).
    virtual void showModal(QDialog &window) = 0;
    // Shows an HTML page in a viewer window that stays open after the call,
    // as a browser window would. Without a screen no window opens.
    virtual void showPage(const QString &pagePath, const QString &title) = 0;
    // Shows the page and asks whether to print it; true when the person
    // chose to print.
    virtual bool confirmPrint(const QString &pagePath, const QString &title) = 0;
};

} // namespace nv
