#pragma once
// The command-line tools the tests read results back with: zbarimg for
// barcodes, the poppler tools for PDF files, lpstat for CUPS.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace nv::test {

// The tool's standard output; "(NAME did not finish)" when it hangs.
inline QString runTool(const QString &program, const QStringList &args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QStringLiteral("(%1 did not finish)").arg(program);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What zbarimg reads from each file, in order; a file it cannot read adds
// nothing, so the count shows it.
inline QStringList scanBarcodes(const QStringList &files)
{
    return runTool(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q"), QStringLiteral("--raw")} + files)
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// pdftotext's output without the direction marks it puts around
// right-to-left runs.
inline QString pdfText(const QString &pdf)
{
    QString t = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    static const QRegularExpression marks(QStringLiteral("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"));
    return t.remove(marks);
}

inline int pdfPages(const QString &pdf)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = pages.match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace nv::test
