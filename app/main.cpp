#include "app/Host.h"

#include <QApplication>
#include <QByteArray>

#include <cstdio>

namespace {

// Headless runs keep standard error for what the desk itself reports (its
// message boxes and errors), which scripts read line by line; the toolkit's
// own chatter about the missing screen would only get in their way.
void quietToolkit(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "qt: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    // Everything but the bare window runs without a screen.
    const bool window = argc < 2;
    if (!window) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(quietToolkit);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nvship"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    return nv::runHost(QApplication::arguments());
}
