/*
 * Converts text to and from windows-1255 and reads and writes files in that code page. Writing
 * encodes through a 65,536-entry table built once from ICU's converter, with a callback that
 * writes one "?" for each character the code page lacks; reading decodes through a fresh ICU
 * converter on each call. TextWriter owns one stdio handle and its path: open empties or creates a
 * file, create refuses any existing name, a short write throws, and close and sync report flush
 * failures. readTextLines splits readTextFile's text on every kind of line end.
 */
#include "platform/TextFile.h"

#include "common/Error.h"
#include "platform/FileSystem.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <memory>

namespace nv {

namespace {

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter()
{
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open("windows-1255", &status));
    if (U_FAILURE(status) || !c)
        throw Error(err::EncodingFailure, QStringLiteral("windows-1255 converter unavailable"));
    return c;
}

// ICU's own substitution drops a character the code page lacks when Unicode
// calls it default-ignorable (a variation selector after an emoji, a
// zero-width joiner, a byte order mark), which would shift every fixed-width
// record after it. Here every such character is one "?", as any other is.
void U_CALLCONV substituteEach(const void *, UConverterFromUnicodeArgs *args, const UChar *, int32_t, UChar32,
                               UConverterCallbackReason reason, UErrorCode *status)
{
    if (reason > UCNV_IRREGULAR)
        return; // the converter being reset, closed or cloned: nothing to write
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, status);
}

// The message reads errno, so this must be built right after the failing call, before anything
// else can change errno.
Error fileError(const QString &path, int number = err::PathFileAccess)
{
    return Error(number, QStringLiteral("Path/File access error: %1 (%2)")
                             .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

namespace {
// ICU's conversion, from which the table below is made once.
QByteArray icuToWindows1255(const QString &text)
{
    if (text.isEmpty())
        return {};
    Converter c = openConverter();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c.get(), substituteEach, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        throw Error(err::EncodingFailure, QStringLiteral("windows-1255 converter unavailable"));
    // Each UTF-16 unit maps to at most one byte; a surrogate pair becomes one "?".
    QByteArray out(text.size() * 2 + 4, '\0');
    const int n = ucnv_fromUChars(c.get(), out.data(), out.size(),
                                  reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status);
    if (U_FAILURE(status))
        throw Error(err::EncodingFailure, QStringLiteral("cannot convert text to windows-1255"));
    out.resize(n);
    return out;
}

std::array<char, 0x10000> buildWindows1255Table()
{
    // Surrogate units are never put in the conversion text below, so their entries keep this "?".
    std::array<char, 0x10000> table;
    table.fill('?');
    // Every unit but the surrogates in one text: a single-byte code page
    // gives exactly one byte for each, in order.
    QString all;
    all.reserve(0x10000);
    for (char32_t u = 0; u < 0x10000; ++u)
        if (!QChar::isSurrogate(u))
            all += QChar(char16_t(u));
    const QByteArray bytes = icuToWindows1255(all);
    // A size mismatch means some unit gave zero or two bytes, and the pairing of all[i] with
    // bytes[i] below would then be wrong.
    if (bytes.size() != all.size())
        throw Error(err::EncodingFailure, QStringLiteral("windows-1255 converter is not single-byte"));
    for (qsizetype i = 0; i < all.size(); ++i)
        table[all[i].unicode()] = bytes[i];
    return table;
}
} // namespace

const char *Windows1255Table()
{
    // Built on the first call only; if the build throws, the static stays uninitialized and the
    // next call tries again.
    static const std::array<char, 0x10000> table = buildWindows1255Table();
    return table.data();
}

// By the table: opening ICU's converter for every line of a page or file
// cost more than the conversion. A surrogate pair is one character the code
// page lacks, so one "?", as ICU writes it.
QByteArray toWindows1255(const QString &text)
{
    const char *table = Windows1255Table();
    QByteArray out(text.size(), Qt::Uninitialized);
    char *o = out.data();
    const ushort *u = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A valid pair advances to its low surrogate, whose entry is "?", so "a😀b" (four units)
        // becomes the three bytes "a?b"; a lone surrogate is "?" too.
        if (QChar::isHighSurrogate(u[i]) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
            ++i;
        *o++ = table[u[i]];
    }
    // Pairs write one byte for two units, so the buffer, sized one byte per unit, is cut to the
    // bytes actually written.
    out.truncate(o - out.data());
    return out;
}

QString fromWindows1255(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    Converter c = openConverter();
    UErrorCode status = U_ZERO_ERROR;
    QString out(bytes.size() + 4, QChar());
    const int n = ucnv_toUChars(c.get(), reinterpret_cast<UChar *>(out.data()), out.size(),
                                bytes.constData(), bytes.size(), &status);
    if (U_FAILURE(status))
        throw Error(err::EncodingFailure, QStringLiteral("cannot read windows-1255 text"));
    out.resize(n);
    return out;
}

TextWriter::TextWriter(const QString &deskPath) { open(deskPath); }

TextWriter::TextWriter(TextWriter &&other) noexcept : f_(other.f_), path_(std::move(other.path_))
{
    // The moved-from writer keeps no handle, so its destructor closes nothing.
    other.f_ = nullptr;
}

TextWriter &TextWriter::operator=(TextWriter &&other) noexcept
{
    // Without this guard a self-move would close the handle and then adopt the closed one.
    if (this != &other) {
        if (f_)
            std::fclose(f_);
        f_ = other.f_;
        path_ = std::move(other.path_);
        other.f_ = nullptr;
    }
    return *this;
}

TextWriter::~TextWriter()
{
    if (f_)
        std::fclose(f_);
}

void TextWriter::open(const QString &deskPath)
{
    // close() can throw on a failed flush of the earlier file; the new file is then not opened and
    // path_ still names the old one.
    if (f_)
        close();
    path_ = deskPath;
    const QByteArray native = fs::nativePath(deskPath).toLocal8Bit();
    // "wb" creates the file or truncates an existing one to zero length.
    f_ = std::fopen(native.constData(), "wb");
    if (!f_)
        throw fileError(deskPath, errno == ENOENT ? err::PathNotFound : err::PathFileAccess);
}

void TextWriter::create(const QString &deskPath)
{
    if (f_)
        close();
    path_ = deskPath;
    const QByteArray native = fs::nativePath(deskPath).toLocal8Bit();
    // O_CLOEXEC keeps the descriptor out of child processes; the 0666 mode is narrowed by the
    // process umask.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw fileError(deskPath, errno == ENOENT ? err::PathNotFound : err::PathFileAccess);
    f_ = ::fdopen(fd, "wb");
    // No FILE owns the descriptor yet, so it is closed here; the empty file just created remains
    // on disk.
    if (!f_) {
        ::close(fd);
        throw fileError(deskPath);
    }
}

void TextWriter::writeBytes(const QByteArray &bytes)
{
    if (!f_)
        throw Error(err::BadFileNameOrNumber, QStringLiteral("Bad file name or number"));
    // An empty text writes nothing; a short count from fwrite is reported as a full disk.
    if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, bytes.size(), f_) != size_t(bytes.size()))
        throw fileError(path_, err::DiskFull);
}

void TextWriter::writeLine(const QString &line)
{
    QByteArray b = toWindows1255(line);
    b.append("\r\n", 2);
    writeBytes(b);
}

void TextWriter::write(const QString &text) { writeBytes(toWindows1255(text)); }

void TextWriter::close()
{
    if (!f_)
        return;
    std::FILE *f = f_;
    // Cleared before flushing, so a throw below still leaves the writer closed and the destructor
    // never closes the handle twice.
    f_ = nullptr;
    // Both steps run even when the flush fails, so the handle is always released.
    const bool flushed = std::fflush(f) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!flushed || !closed)
        throw fileError(path_, err::DiskFull);
}

void TextWriter::sync()
{
    if (!f_)
        return;
    // fflush hands the stdio buffer to the system and fsync then pushes it to the disk; fsync
    // alone would miss the buffered bytes.
    if (std::fflush(f_) != 0 || ::fsync(::fileno(f_)) != 0)
        throw fileError(path_, err::DiskFull);
}

QString readTextFile(const QString &deskPath)
{
    const QByteArray native = fs::nativePath(deskPath).toLocal8Bit();
    std::FILE *f = std::fopen(native.constData(), "rb");
    if (!f)
        throw Error(err::FileNotFound, QStringLiteral("File not found: %1").arg(deskPath));
    QByteArray all;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        all.append(buf, static_cast<qsizetype>(n));
    // fread returns zero both at end of file and on an error; ferror tells them apart.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        throw fileError(deskPath, err::InputPastEndOfFile);
    return fromWindows1255(all);
}

QStringList readTextLines(const QString &deskPath)
{
    QString all = readTextFile(deskPath);
    // CR LF goes first; otherwise "a\r\nb" would become "a\n\nb" and give an empty line between
    // "a" and "b".
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = all.split(QLatin1Char('\n'));
    // A final line end leaves an empty last piece: "a\r\nb\r\n" gives "a" and "b", and an empty
    // file gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace nv
