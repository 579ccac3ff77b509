#include "shell/ScriptedSeam.h"

#include <cstdio>

namespace nv {

int ScriptedSeam::msgBox(const QString &text, int flags, const QString &title)
{
    messages_.append({title, text, flags});
    if (echo_) {
        const QByteArray line = (QStringLiteral("MSGBOX ") + title + QStringLiteral(": ") + text).toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
    if ((flags & 0x7) != mb::YesNo)
        return mb::OK;
    bool yes = true;
    if (!answers_.empty()) {
        yes = answers_.front();
        answers_.pop_front();
    }
    return yes ? mb::Yes : mb::No;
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

} // namespace nv
