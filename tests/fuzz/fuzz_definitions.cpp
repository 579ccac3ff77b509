// Definitions files (".nds") as the desk reads them, without a panel: the
// bytes are a file's lines, each setting's value is taken by its key as a
// load takes it, and a list or check box makes its number of it. Nothing may
// crash, hang or be undefined on the way.
//
// What the desk writes of those values must read back the same: each value,
// written as its line and the lines read again, is what was read.

#include "FuzzSupport.h"
#include "shell/DefinitionsFile.h"
#include "shell/ParamStore.h"

#include <QRegularExpression>

using namespace nv;

namespace {

// The lines of the file as readTextLines splits them: at CR LF, LF or a
// lone CR.
QStringList linesOf(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineEnd);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text;
    try {
        text = fromWindows1255(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Error &) {
        return 0; // bytes the code page refuses never reach the settings
    }
    const DefinitionsFile read(linesOf(text));
    DefinitionsFile written = DefinitionsFile::inMemory();
    QStringList values;
    for (const SettingRow &row : SettingRows()) {
        const QString value = read.value(RegSection, row.key);
        if (value.startsWith(u' ') || value.endsWith(u' '))
            fuzz::broken("a value has no blanks at its ends", text, value);
        DefinitionsFile::leadingNumber(value); // no undefined conversion, whatever the digits
        values << value;
        written.write(RegSection, row.key, value);
    }
    const DefinitionsFile again(written.lines());
    const QList<SettingRow> &rows = SettingRows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (again.value(RegSection, rows[i].key) != values[i])
            fuzz::broken(qPrintable(QStringLiteral("writing and reading keeps %1").arg(rows[i].key)), values[i],
                         again.value(RegSection, rows[i].key));
    return 0;
}
