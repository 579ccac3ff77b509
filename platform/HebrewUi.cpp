#include "platform/HebrewUi.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

namespace nv::hebrew {

namespace {

const char *const PreparedMark = "nvship.hebrewUi";
const QString DeskFace = QStringLiteral("Arial");
// Metric-compatible with Arial, so the layouts keep their widths, and it
// carries Hebrew (Debian: fonts-croscore).
const QString HebrewFace = QStringLiteral("Arimo");

bool drawsHebrew(const QString &family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Hebrew);
}

// Qt's catalogue also names the direction of its language, and an
// application that never set its own would take it: the host's own windows
// would turn right to left. The desk sets the direction of its own windows.
class QtTextsOnly : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        if (qstrcmp(sourceText, "QT_LAYOUT_DIRECTION") == 0)
            return QString();
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

// Standard buttons, the file dialog, the calendar and the context menus of
// text boxes. A machine without the catalogue keeps Qt's English texts.
void installQtCatalogue(QCoreApplication &app)
{
    auto *t = new QtTextsOnly(&app);
    if (t->load(locale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(t);
    else
        delete t;
}

// A face without Hebrew would have every mixed line drawn in two fonts, on
// screen and in the label and manifest PDFs.
void chooseDeskFace()
{
    if (drawsHebrew(QFontInfo(QFont(DeskFace)).family()) || !drawsHebrew(HebrewFace))
        return;
    QFont::insertSubstitution(DeskFace, HebrewFace);
}

} // namespace

QLocale locale() { return QLocale(QLocale::Hebrew, QLocale::Israel); }

void prepareApplication()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->property(PreparedMark).toBool())
        return;
    app->setProperty(PreparedMark, true);
    installQtCatalogue(*app);
    if (qobject_cast<QGuiApplication *>(app))
        chooseDeskFace();
}

void dressWindow(QWidget &window)
{
    window.setLayoutDirection(Qt::RightToLeft);
    window.setLocale(locale());
}

} // namespace nv::hebrew
