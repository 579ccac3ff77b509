/*
 * Wraps the CUPS C API for the desk's printer calls. Each public function builds its own Dests,
 * which fetches the user's destination list from the default server and frees it when that
 * function returns, so pointers from at, find or requireDest must not be kept past the call.
 * Failures go through fail or cancelAndFail, which put cupsLastErrorString into an Error.
 * requireDest rejects an unlisted name before any job is made. printRaw drives a job through
 * create, start, write and finish requests, while printFile hands over the file in one call.
 */
#include "platform/Printers.h"

#include "common/Error.h"
#include "platform/FileSystem.h"

#include <QRegularExpression>
#include <cups/cups.h>

namespace nv::printers {

namespace {

// The destination list of one call, freed with it.
class Dests {
public:
    Dests() { count_ = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_); }
    ~Dests() { cupsFreeDests(count_, dests_); }
    // Copying is deleted so the list is freed exactly once.
    Dests(const Dests &) = delete;
    Dests &operator=(const Dests &) = delete;

    int count() const { return count_; }
    cups_dest_t *at(int i) const { return &dests_[i]; }
    cups_dest_t *find(const QString &name) const
    {
        // Split at the first slash: "Zebra/labels" gives name "Zebra" and instance "labels".
        // Without a slash the instance goes as null, which selects the primary instance.
        const QByteArray n = name.section(QLatin1Char('/'), 0, 0).toUtf8();
        const QByteArray inst = name.section(QLatin1Char('/'), 1).toUtf8();
        return cupsGetDest(n.constData(), inst.isEmpty() ? nullptr : inst.constData(), count_, dests_);
    }
    // Writes the whole list back, including is_default flags changed through pointers from at or
    // find.
    int save() { return cupsSetDests2(CUPS_HTTP_DEFAULT, count_, dests_); }

private:
    cups_dest_t *dests_ = nullptr;
    int count_ = 0;
};

QString destName(const cups_dest_t *d)
{
    QString n = QString::fromUtf8(d->name);
    // Gives the same "name/instance" form that find takes, so names from printerNames can be
    // passed back.
    if (d->instance)
        n += QLatin1Char('/') + QString::fromUtf8(d->instance);
    return n;
}

[[noreturn]] void fail(const QString &what)
{
    QString reason = QString::fromUtf8(cupsLastErrorString());
    if (reason.isEmpty())
        reason = QStringLiteral("unknown reason");
    throw Error(err::PrinterError, what + QStringLiteral(": ") + reason);
}

// The reason is CUPS's answer to the job, not to its cancelling.
[[noreturn]] void cancelAndFail(const char *dest, int job, const QString &what)
{
    const Error e(err::PrinterError, what + QStringLiteral(": ") + QString::fromUtf8(cupsLastErrorString()));
    cupsCancelJob2(CUPS_HTTP_DEFAULT, dest, job, 0);
    throw e;
}

cups_dest_t *requireDest(const Dests &dests, const QString &name)
{
    cups_dest_t *d = dests.find(name);
    if (!d)
        throw Error(err::PrinterError, QStringLiteral("המדפסת \"%1\" אינה מוכרת במערכת ההדפסה").arg(name));
    return d;
}

} // namespace

QString defaultPrinter()
{
    Dests dests;
    for (int i = 0; i < dests.count(); ++i)
        if (dests.at(i)->is_default)
            return destName(dests.at(i));
    return QString();
}

QStringList printerNames()
{
    Dests dests;
    QStringList names;
    for (int i = 0; i < dests.count(); ++i)
        names << destName(dests.at(i));
    return names;
}

void setDefaultPrinter(const QString &name)
{
    Dests dests;
    cups_dest_t *chosen = requireDest(dests, name);
    // Every flag is cleared first, so exactly one destination is marked default in what save
    // writes.
    for (int i = 0; i < dests.count(); ++i)
        dests.at(i)->is_default = 0;
    chosen->is_default = 1;
    if (dests.save() != 0)
        fail(QStringLiteral("לא ניתן לקבוע את \"%1\" כמדפסת ברירת המחדל").arg(name));
}

int printFile(const QString &name, const QString &file, const QString &title)
{
    Dests dests;
    cups_dest_t *d = requireDest(dests, name);
    // The path goes in native form and local 8-bit encoding. The destination's own options are
    // sent with the job.
    const QByteArray path = fs::nativePath(file).toLocal8Bit();
    const QByteArray t = title.toUtf8();
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, d->name, path.constData(), t.constData(), d->num_options,
                                   d->options);
    if (job <= 0)
        fail(QStringLiteral("ההדפסה ב-\"%1\" נכשלה").arg(name));
    return job;
}

int printRaw(const QString &name, const QByteArray &data, const QString &title)
{
    Dests dests;
    cups_dest_t *d = requireDest(dests, name);
    const QByteArray t = title.toUtf8();
    const QString what = QStringLiteral("ההדפסה ב-\"%1\" נכשלה").arg(name);
    // No options are attached to a raw job, unlike printFile.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, d->name, t.constData(), 0, nullptr);
    if (job <= 0)
        fail(what);
    // The final 1 marks this as the job's last document, so the job closes once it is finished.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, d->name, job, t.constData(), CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
        cancelAndFail(d->name, job, what);
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size())) == HTTP_STATUS_CONTINUE;
    // Always read the answer, which ends the request; a job cut short is
    // cancelled rather than left to print half its labels.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, d->name) != IPP_STATUS_OK || !written)
        cancelAndFail(d->name, job, what);
    return job;
}

QString makeAndModel(const QString &name)
{
    Dests dests;
    const cups_dest_t *d = dests.find(name);
    // Null when the destination is unknown or names no model; both give an empty string.
    const char *model = d ? cupsGetOption("printer-make-and-model", d->num_options, d->options) : nullptr;
    return model ? QString::fromUtf8(model) : QString();
}

bool defaultMediaSize(const QString &name, double &widthMm, double &heightMm)
{
    Dests dests;
    const cups_dest_t *d = dests.find(name);
    const char *media = d ? cupsGetOption("media", d->num_options, d->options) : nullptr;
    if (!media)
        return false;
    // "na_index-4x6_4x6in" captures 4, 6 and "in", giving 101.6 by 152.4 mm; "iso_a6_105x148mm"
    // gives 105 by 148. Only the trailing size part is read.
    static const QRegularExpression pwg(QStringLiteral("_(\\d+(?:\\.\\d+)?)x(\\d+(?:\\.\\d+)?)(mm|in)$"));
    const QRegularExpressionMatch m = pwg.match(QString::fromUtf8(media));
    if (!m.hasMatch())
        return false;
    const double unit = m.captured(3) == QLatin1String("in") ? 25.4 : 1.0;
    widthMm = m.captured(1).toDouble() * unit;
    heightMm = m.captured(2).toDouble() * unit;
    // A zero width or height also counts as unreadable.
    return widthMm > 0 && heightMm > 0;
}

int defaultResolution(const QString &name)
{
    Dests dests;
    cups_dest_t *d = dests.find(name);
    if (!d)
        return 0;
    // A user's own choice (lpoptions -o printer-resolution=300dpi) first,
    // else what the queue itself says.
    if (const char *own = cupsGetOption("printer-resolution", d->num_options, d->options)) {
        // "300dpi" or "300x600dpi" both give 300, the first value. Other forms, such as dots per
        // cm, fall through to the queue's default.
        static const QRegularExpression dpi(QStringLiteral("^(\\d+)(?:x\\d+)?dpi$"));
        const QRegularExpressionMatch m = dpi.match(QString::fromUtf8(own));
        if (m.hasMatch())
            return m.captured(1).toInt();
    }
    // Freed by cupsFreeDestInfo before the function returns on every later path.
    cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d);
    if (!info)
        return 0;
    int x = 0;
    if (ipp_attribute_t *a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d, info, "printer-resolution")) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        x = ippGetResolution(a, 0, &y, &units);
        if (units == IPP_RES_PER_CM)
            x = int(x * 2.54 + 0.5);
    }
    cupsFreeDestInfo(info);
    return x > 0 ? x : 0;
}

} // namespace nv::printers
