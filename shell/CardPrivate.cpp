// The control's state as its members read and set it: the module-level
// values, the public data properties and the panel's transfer filters.

#include "shell/CardPrivate.h"

#include "localdb/Queries.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

namespace nv {

// These accessors hand out references into Private, so they stay valid only as long as the Card.
// ui() dereferences the seam pointer, which Private starts as nullptr, so a seam must be set
// before it is called.
Panel &Card::panel() { return d_->panel; }
const Panel &Card::panel() const { return d_->panel; }
UiSeam &Card::ui() { return *d_->ui; }

// The getters return references, so a reference held by a caller shows any later change made
// through the matching setter or through setModuleValue. DBFolder, WinDefPrinter, StopRequested,
// EditRef, EditDocType and SelectWhere have no setter here; of these, only DBFolder, WinDefPrinter
// and StopRequested can be written by name through setModuleValue.
const QString &Card::CompanyDir() const { return d_->CompanyDir; }
void Card::setCompanyDir(const QString &v) { d_->CompanyDir = v; }
const QString &Card::ConnServer() const { return d_->ConnServer; }
const QString &Card::ConnUID() const { return d_->ConnUID; }
const QString &Card::ConnPWD() const { return d_->ConnPWD; }
const QString &Card::ConnDataBase() const { return d_->ConnDataBase; }
qint16 Card::ConnType() const { return d_->ConnType; }
void Card::setConnServer(const QString &v) { d_->ConnServer = v; }
void Card::setConnUID(const QString &v) { d_->ConnUID = v; }
void Card::setConnPWD(const QString &v) { d_->ConnPWD = v; }
void Card::setConnDataBase(const QString &v) { d_->ConnDataBase = v; }
void Card::setConnType(qint16 v) { d_->ConnType = v; }
const QString &Card::DBFolder() const { return d_->DBFolder; }
const QString &Card::PermDBFile() const { return d_->PermDBFile; }
void Card::setPermDBFile(const QString &v) { d_->PermDBFile = v; }
const QString &Card::WinDefPrinter() const { return d_->WinDefPrinter; }
bool Card::StopRequested() const { return d_->StopRequested; }
const QString &Card::EditRef() const { return d_->EditRef; }
qint16 Card::EditDocType() const { return d_->EditDocType; }
const QString &Card::SelectWhere() const { return d_->SelectWhere; }

qint32 Card::PubITMLocation() const { return d_->pubITMLocation; }
void Card::setPubITMLocation(qint32 v) { d_->pubITMLocation = v; }
QString Card::PubSearchBy() const { return d_->pubSearchBy; }
void Card::setPubSearchBy(const QString &v) { d_->pubSearchBy = v; }
QVariant Card::PubSearchValue() const { return d_->pubSearchValue; }
void Card::setPubSearchValue(const QVariant &v) { d_->pubSearchValue = v; }
// PubSearchValue returns this variant unchanged, so a host that set an object reads back the
// pointer, not a copy of the object.
void Card::setPubSearchValueObject(QObject *v) { d_->pubSearchValue = QVariant::fromValue(v); }
bool Card::FTPIsRunning() const { return d_->ftpIsRunning; }
void Card::setFTPIsRunning(bool v) { d_->ftpIsRunning = v; }

// Each of these ten names has its own branch in moduleValue and in setModuleValue. Adding a value
// means keeping all three in step, and the names are matched case-sensitively.
QStringList Card::moduleValueNames()
{
    return {QStringLiteral("PermDBFile"), QStringLiteral("DBFolder"), QStringLiteral("CompanyDir"),
            QStringLiteral("ConnServer"), QStringLiteral("ConnUID"), QStringLiteral("ConnPWD"),
            QStringLiteral("ConnDataBase"), QStringLiteral("ConnType"), QStringLiteral("StopRequested"),
            QStringLiteral("WinDefPrinter")};
}

// Every value comes back as text: ConnType as a decimal number and StopRequested as "True" or
// "False". An unknown name gives a null QString, which looks the same as a value never set, so
// only setModuleValue's result tells the caller whether a name is known.
QString Card::moduleValue(const QString &name) const
{
    const Private &d = *d_;
    if (name == QLatin1String("PermDBFile")) return d.PermDBFile;
    if (name == QLatin1String("DBFolder")) return d.DBFolder;
    if (name == QLatin1String("CompanyDir")) return d.CompanyDir;
    if (name == QLatin1String("ConnServer")) return d.ConnServer;
    if (name == QLatin1String("ConnUID")) return d.ConnUID;
    if (name == QLatin1String("ConnPWD")) return d.ConnPWD;
    if (name == QLatin1String("ConnDataBase")) return d.ConnDataBase;
    if (name == QLatin1String("ConnType")) return QString::number(d.ConnType);
    if (name == QLatin1String("StopRequested")) return d.StopRequested ? QStringLiteral("True") : QStringLiteral("False");
    if (name == QLatin1String("WinDefPrinter")) return d.WinDefPrinter;
    return QString();
}

// ConnType takes toInt's result, so text that is not a number stores 0. StopRequested becomes true
// only for "true" in any letter case, which means "True" from moduleValue round-trips while "1" or
// "-1" store false. An unknown name returns false and changes nothing.
bool Card::setModuleValue(const QString &name, const QString &value)
{
    Private &d = *d_;
    if (name == QLatin1String("PermDBFile")) d.PermDBFile = value;
    else if (name == QLatin1String("DBFolder")) d.DBFolder = value;
    else if (name == QLatin1String("CompanyDir")) d.CompanyDir = value;
    else if (name == QLatin1String("ConnServer")) d.ConnServer = value;
    else if (name == QLatin1String("ConnUID")) d.ConnUID = value;
    else if (name == QLatin1String("ConnPWD")) d.ConnPWD = value;
    else if (name == QLatin1String("ConnDataBase")) d.ConnDataBase = value;
    else if (name == QLatin1String("ConnType")) d.ConnType = static_cast<qint16>(value.toInt());
    else if (name == QLatin1String("StopRequested")) d.StopRequested = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    else if (name == QLatin1String("WinDefPrinter")) d.WinDefPrinter = value;
    else return false;
    return true;
}

// The second entry of OptAllDocs selects only documents not yet sent, so the panel must hold at
// least two of those buttons. The reference bounds are passed exactly as typed, without trimming.
localdb::FileFilter fileFilterOf(const Panel &p)
{
    localdb::FileFilter f;
    f.onlyNotSent = p.OptAllDocs[1]->isChecked();
    f.fromRef = p.txtFromRef1->text();
    f.toRef = p.txtToRef1->text();
    f.fromDate = p.dtFromDate1->date();
    f.toDate = p.dtToDate1->date();
    return f;
}

} // namespace nv
