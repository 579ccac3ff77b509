/*
 * Builds the desk's main window: a title line, a tab widget of seven pages, and a bottom strip
 * with save and stop buttons, a message line and a progress bar. Each control made through the
 * helpers gets its object name and an entry in byName, which find() searches, first exactly and
 * then without case. page() hands back its form layout through a reference argument, so each
 * page's rows go into the form made last. build() ends by tying the carrier list and the
 * header-field box to the controls that enable them. setProgress() later resizes the fill inside
 * the frame.
 */
#include "shell/Panel.h"

#include "labels/LabelLayouts.h"
#include "labels/LabelStock.h"

#include "sbo/DocTypes.h"
#include "shell/DateBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace nv {

namespace {

// Every control the panel can be asked for by name must pass through here. Widgets made with a
// plain new, such as the between() captions, the row containers and the about label, are absent
// from byName, and find() cannot reach them.
template <class W>
W *named(Panel &p, W *w, const QString &name)
{
    w->setObjectName(name);
    p.byName.insert(name, w);
    return w;
}

QLineEdit *textBox(Panel &p, const QString &name, const QString &text = QString())
{
    // The box is made without a parent; it takes one when a row or a form places it in a layout.
    auto *e = named(p, new QLineEdit(text), name);
    e->setMinimumWidth(160);
    return e;
}

// A box for a folder, a file or an address: room for a whole path.
QLineEdit *pathBox(Panel &p, const QString &name, const QString &text = QString())
{
    // Built on textBox, so the path box is registered as well; only the minimum width changes,
    // from 160 to 420.
    QLineEdit *e = textBox(p, name, text);
    e->setMinimumWidth(420);
    return e;
}

QPushButton *button(Panel &p, const QString &name, const QString &caption)
{
    auto *b = named(p, new QPushButton(caption), name);
    b->setMinimumHeight(30);
    // Enter presses the focused button, as Space does.
    b->setAutoDefault(true);
    return b;
}

QToolButton *picture(Panel &p, const QString &name, const QString &glyph, const QString &tip)
{
    auto *b = named(p, new QToolButton, name);
    b->setText(glyph);
    b->setToolTip(tip);
    // Auto-raise draws the tool button flat until the pointer is over it, so the glyph reads as a
    // picture beside its box.
    b->setAutoRaise(true);
    return b;
}

QCheckBox *checkBox(Panel &p, const QString &name, const QString &caption)
{
    return named(p, new QCheckBox(caption), name);
}

QComboBox *list(Panel &p, const QString &name, const QStringList &entries = {})
{
    auto *c = named(p, new QComboBox, name);
    // Entries are added in the order given, so an entry's list index is its position in `entries`.
    c->addItems(entries);
    c->setMinimumWidth(160);
    return c;
}

QLabel *caption(Panel &p, const QString &name, const QString &text)
{
    return named(p, new QLabel(text), name);
}

QDateEdit *datePicker(Panel &p, const QString &name) { return named(p, new DateBox, name); }

// The small caption between the two boxes of a pair ("עד", "פורט:").
QLabel *between(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text);
    // The buddy ties this small caption to the box that follows it in the row.
    l->setBuddy(buddy);
    return l;
}

QWidget *row(std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    // With zero margins, the boxes of a row line up with the single controls of the form rows
    // above and below it.
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets)
        l->addWidget(x);
    // The trailing stretch keeps each widget at its own width, packed at the start of the row.
    l->addStretch();
    return w;
}

QWidget *buttonColumn(std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget;
    auto *l = new QVBoxLayout(w);
    for (QWidget *x : widgets)
        l->addWidget(x);
    // The buttons stack from the top; the stretch takes any height that is left below them.
    l->addStretch();
    return w;
}

// Beyond this a wider window leaves the page's controls as they are: boxes
// a metre wide only spread the eye over empty space.
constexpr int PageBodyMaxWidth = 860;

// Returns the page widget and sets `form` to its form layout. build() reuses one pointer for every
// page, so a page's rows must all be added before the next call.
QWidget *page(QFormLayout *&form)
{
    auto *w = new QWidget;
    auto *outer = new QHBoxLayout(w);
    auto *body = new QWidget;
    body->setMaximumWidth(PageBodyMaxWidth);
    form = new QFormLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A box is as wide as what it holds asks for; the folders and
    // addresses are given more room where they are made.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // The body takes the room up to its width; what is left stays empty,
    // on the side where the lines end.
    outer->addWidget(body, 1, Qt::AlignTop);
    // The body cannot grow past PageBodyMaxWidth, so the width beyond it falls to this stretch.
    outer->addStretch(0);
    return w;
}

} // namespace

void Panel::build(QWidget *owner)
{
    Panel &p = *this;
    auto *outer = new QVBoxLayout(owner);

    auto *title = new QLabel(QStringLiteral(
        "<p dir=\"rtl\"><b>nvship – דלפק משלוחים</b> &nbsp; · &nbsp; SAP Business One &nbsp; · &nbsp; גרסה 1.0 &nbsp; · &nbsp; "
        "nvship@localhost</p>"));
    // The line starts with a Latin name; without its direction given, the
    // label would lay the whole Hebrew title out left to right.
    title->setObjectName(QStringLiteral("lblTitle"));
    outer->addWidget(title);

    // The tab widget takes stretch 1, so extra height goes to the pages rather than to the title
    // or the strip.
    MainTab = named(p, new QTabWidget, QStringLiteral("MainTab"));
    outer->addWidget(MainTab, 1);

    QFormLayout *f = nullptr;

    // Page 0
    QWidget *w0 = page(f);
    txtInvNum = textBox(p, QStringLiteral("txtInvNum"), QStringLiteral("184586"));
    Image4 = picture(p, QStringLiteral("Image4"), QStringLiteral("▼"), QStringLiteral("הורד אחד"));
    Image5 = picture(p, QStringLiteral("Image5"), QStringLiteral("▲"), QStringLiteral("הוסף אחד"));
    ImgLast = picture(p, QStringLiteral("ImgLast"), QStringLiteral("»"), QStringLiteral("קח את המסמך האחרון"));
    // The number box and the three picture buttons share one row; the "»" button sits last.
    f->addRow(caption(p, QStringLiteral("lblInvNum"), QStringLiteral("מספר מסמך:")), row({txtInvNum, Image4, Image5, ImgLast}));
    cmbDocType = list(p, QStringLiteral("cmbDocType"));
    // Unlike the fixed lists, each document type carries its code as item data, so a type's list
    // index and its code may differ; code that needs the type reads the item data.
    for (const auto &[text, code] : sbo::DocTypeListEntries())
        cmbDocType->addItem(text, int(code));
    f->addRow(caption(p, QStringLiteral("lblDocType"), QStringLiteral("סוג מסמך:")), cmbDocType);
    chkAutoPrint = checkBox(p, QStringLiteral("chkAutoPrint"), QStringLiteral("שלח מיד להדפסה"));
    // An empty caption leaves the label column blank, so the check box stands in the field column
    // with the boxes above it.
    f->addRow(QString(), chkAutoPrint);
    ShowTransButt = button(p, QStringLiteral("ShowTransButt"), QStringLiteral("קרא מסמך והצג פרטים לעריכה"));
    cmdSelectForPrint = button(p, QStringLiteral("cmdSelectForPrint"), QStringLiteral("הצג שוב פרטים לעריכה"));
    PrintButt = button(p, QStringLiteral("PrintButt"), QStringLiteral("הכן מדבקות להדפסה"));
    f->addRow(QString(), buttonColumn({ShowTransButt, cmdSelectForPrint, PrintButt}));
    MainTab->addTab(w0, QStringLiteral("הדפסת מדבקות"));

    // Page 1
    QWidget *w1 = page(f);
    // A plain text box rather than a DateBox, its default written in the same dd/mm/yyyy form.
    txtReadFromDate = textBox(p, QStringLiteral("txtReadFromDate"), QStringLiteral("01/01/1980"));
    f->addRow(caption(p, QStringLiteral("lblReadFromDate"), QStringLiteral("שליפת מסמכים החל מתאריך:")), txtReadFromDate);
    // The order of these entries fixes their indexes; followTheirCheckBoxes enables txtBoxesFrom
    // only while the index equals BoxesFromHeaderField.
    cmbBoxesFrom = list(p, QStringLiteral("cmbBoxesFrom"),
                        {QStringLiteral("קבוע: 1"), QStringLiteral("מספר בול"), QStringLiteral("מספר מעקב"), QStringLiteral("שדה בכותרת:")});
    txtBoxesFrom = textBox(p, QStringLiteral("txtBoxesFrom"));
    f->addRow(caption(p, QStringLiteral("lblBoxesFrom"), QStringLiteral("מס' חבילות מתוך:")), row({cmbBoxesFrom, txtBoxesFrom}));
    chkCODRemFrom = checkBox(p, QStringLiteral("chkCODRemFrom"), QStringLiteral("הנחיות לתשלום מתוך הערות בכותרת המסמך"));
    f->addRow(QString(), chkCODRemFrom);
    txtDelFromRef = textBox(p, QStringLiteral("txtDelFromRef"));
    txtDelToRef = textBox(p, QStringLiteral("txtDelToRef"));
    cmdDelLog = button(p, QStringLiteral("cmdDelLog"), QStringLiteral("אפס משלוח"));
    f->addRow(caption(p, QStringLiteral("lblDelRef"), QStringLiteral("טווח אסמכתאות לאיפוס משלוח:")),
              row({txtDelFromRef, between(QStringLiteral("עד"), txtDelToRef), txtDelToRef, cmdDelLog}));
    cmdCarrier = button(p, QStringLiteral("cmdCarrier"), QStringLiteral("הגדרות משלחים"));
    cmdReadTrnsp = button(p, QStringLiteral("cmdReadTrnsp"), QStringLiteral("סריקת משלחים ב-SBO"));
    f->addRow(QString(), row({cmdCarrier, cmdReadTrnsp}));
    MainTab->addTab(w1, QStringLiteral("הגדרות למסמכים"));

    // Page 2
    QWidget *w2 = page(f);
    txtSuppCode = textBox(p, QStringLiteral("txtSuppCode"));
    f->addRow(caption(p, QStringLiteral("lblSuppCode"), QStringLiteral("קוד שולח (מחדל):")), txtSuppCode);
    // Nine sender rows, named "LblParam(0)" to "txtParam(8)". Their captions are taken by position
    // from labels::senderCaptions(), which must hold at least nine entries.
    for (int i = 0; i < 9; ++i) {
        LblParam[i] = caption(p, QStringLiteral("LblParam(%1)").arg(i), labels::senderCaptions()[i]);
        txtParam[i] = textBox(p, QStringLiteral("txtParam(%1)").arg(i));
        f->addRow(LblParam[i], txtParam[i]);
    }
    MainTab->addTab(w2, QStringLiteral("נתונים קבועים למשלוחים"));

    // Page 3
    QWidget *w3 = page(f);
    // The data folder starts filled, and the tooltip shows the same path as an example of its
    // form.
    txtDBLocation = pathBox(p, QStringLiteral("txtDBLocation"), QStringLiteral("c:\\norvak"));
    txtDBLocation->setToolTip(QStringLiteral("Example: c:\\norvak"));
    f->addRow(caption(p, QStringLiteral("lblDBLocation"), QStringLiteral("מיקום יומן משלוחים:")), txtDBLocation);
    txtLogCopyTo = pathBox(p, QStringLiteral("txtLogCopyTo"));
    txtLogCopyTo->setToolTip(QStringLiteral("Example: postgresql://ship@server/nvship"));
    cmdLogCopy = button(p, QStringLiteral("cmdLogCopy"), QStringLiteral("העתק יומן"));
    f->addRow(caption(p, QStringLiteral("lblLogCopyTo"), QStringLiteral("העתקת היומן אל:")), row({txtLogCopyTo, cmdLogCopy}));
    txtLogo = pathBox(p, QStringLiteral("txtLogo"));
    imgLogo = picture(p, QStringLiteral("imgLogo"), QStringLiteral("…"), QStringLiteral("תמונת לוגו:"));
    f->addRow(caption(p, QStringLiteral("lblLogo"), QStringLiteral("תמונת לוגו:")), row({txtLogo, imgLogo}));
    cmdInitSystem = button(p, QStringLiteral("cmdInitSystem"), QStringLiteral("איתחול מערכת"));
    CmdConnect = button(p, QStringLiteral("CmdConnect"), QStringLiteral("Connect to SBO"));
    cmdGetFromFile = button(p, QStringLiteral("cmdGetFromFile"), QStringLiteral("טען מקובץ"));
    cmdSaveToFile = button(p, QStringLiteral("cmdSaveToFile"), QStringLiteral("שמור לקובץ"));
    f->addRow(QString(), row({cmdInitSystem, CmdConnect}));
    f->addRow(QString(), row({cmdGetFromFile, cmdSaveToFile}));
    txtSmtpServer = textBox(p, QStringLiteral("txtSmtpServer"));
    txtSmtpPort = textBox(p, QStringLiteral("txtSmtpPort"), QStringLiteral("25"));
    // The port box is held to 60–80 pixels, since it holds a short number; its default is 25.
    txtSmtpPort->setMinimumWidth(60);
    txtSmtpPort->setMaximumWidth(80);
    f->addRow(caption(p, QStringLiteral("lblSmtpServer"), QStringLiteral("שרת דואר יוצא (SMTP):")),
              row({txtSmtpServer, between(QStringLiteral("פורט:"), txtSmtpPort), txtSmtpPort}));
    cmbSmtpSecurity = list(p, QStringLiteral("cmbSmtpSecurity"),
                           {QStringLiteral("ללא הצפנה"), QStringLiteral("STARTTLS"), QStringLiteral("TLS")});
    f->addRow(caption(p, QStringLiteral("lblSmtpSecurity"), QStringLiteral("הצפנה:")), cmbSmtpSecurity);
    txtSmtpUser = textBox(p, QStringLiteral("txtSmtpUser"));
    txtSmtpPassword = textBox(p, QStringLiteral("txtSmtpPassword"));
    // Password echo hides the typed text on screen only; the box's text() still returns it in
    // full.
    txtSmtpPassword->setEchoMode(QLineEdit::Password);
    f->addRow(caption(p, QStringLiteral("lblSmtpUser"), QStringLiteral("משתמש וסיסמה לדואר:")),
              row({txtSmtpUser, between(QStringLiteral("סיסמה:"), txtSmtpPassword), txtSmtpPassword}));
    txtSmtpSender = pathBox(p, QStringLiteral("txtSmtpSender"));
    txtSmtpSender->setToolTip(QStringLiteral("Example: משלוחים <ship@example.com>"));
    f->addRow(caption(p, QStringLiteral("lblSmtpSender"), QStringLiteral("כתובת השולח:")), txtSmtpSender);
    txtMailOutbox = pathBox(p, QStringLiteral("txtMailOutbox"));
    txtMailOutbox->setToolTip(QStringLiteral("כאשר מוגדרת תיקייה, הדואר נשמר בה כקבצי eml במקום להישלח"));
    f->addRow(caption(p, QStringLiteral("lblMailOutbox"), QStringLiteral("תיקיית דואר יוצא (במקום שליחה):")), txtMailOutbox);
    MainTab->addTab(w3, QStringLiteral("הגדרות כלליות"));

    // Page 4
    QWidget *w4 = page(f);
    txtFromRef1 = textBox(p, QStringLiteral("txtFromRef1"));
    txtToRef1 = textBox(p, QStringLiteral("txtToRef1"));
    f->addRow(caption(p, QStringLiteral("lblRef1"), QStringLiteral("טווח אסמכתאות:")), row({txtFromRef1, between(QStringLiteral("עד"), txtToRef1), txtToRef1}));
    // The "(1)" in the names is part of the name, and find() must be given it as it stands.
    dtFromDate1 = datePicker(p, QStringLiteral("dtFromDate(1)"));
    dtToDate1 = datePicker(p, QStringLiteral("dtToDate(1)"));
    f->addRow(caption(p, QStringLiteral("lblDates"), QStringLiteral("טווח תאריכים:")), row({dtFromDate1, between(QStringLiteral("עד"), dtToDate1), dtToDate1}));
    OptAllDocs[0] = named(p, new QRadioButton(QStringLiteral("כל המסמכים שבטווח")), QStringLiteral("OptAllDocs(0)"));
    OptAllDocs[1] = named(p, new QRadioButton(QStringLiteral("רק מסמכים שטרם הועברו")), QStringLiteral("OptAllDocs(1)"));
    // The group makes the two options exclusive. It is parented to owner, so it lives as long as
    // the window. Ids 0 and 1 match the indexes in OptAllDocs.
    auto *group = new QButtonGroup(owner);
    group->addButton(OptAllDocs[0], 0);
    group->addButton(OptAllDocs[1], 1);
    // A dispatch should not hand the same documents over twice unless asked.
    OptAllDocs[1]->setChecked(true);
    // The row shows option 1 before option 0, so the default choice comes first in reading order.
    f->addRow(QString(), row({OptAllDocs[1], OptAllDocs[0]}));
    chkUseCarrier = checkBox(p, QStringLiteral("chkUseCarrier"), QStringLiteral("משלח:"));
    cmbCarrier = list(p, QStringLiteral("cmbCarrier"));
    f->addRow(QString(), row({chkUseCarrier, cmbCarrier}));
    // The order HTML, CSV, UPS fixes the index each file type takes in this list.
    cmbFileType = list(p, QStringLiteral("cmbFileType"), {QStringLiteral("HTML"), QStringLiteral("CSV"), QStringLiteral("UPS")});
    f->addRow(caption(p, QStringLiteral("lblFileType"), QStringLiteral("סוג הקובץ:")), cmbFileType);
    txtFontSize = textBox(p, QStringLiteral("txtFontSize"));
    f->addRow(caption(p, QStringLiteral("lblFontSize"), QStringLiteral("גודל גופן בהדפסה:")), txtFontSize);
    chkDriverTitle = checkBox(p, QStringLiteral("chkDriverTitle"), QStringLiteral("כותרות לנהג בסוף הדוח?"));
    chkEmailOK = checkBox(p, QStringLiteral("chkEmailOK"), QStringLiteral("שלח קבצים בדוא\"ל?"));
    f->addRow(QString(), row({chkDriverTitle, chkEmailOK}));
    cmdLog = button(p, QStringLiteral("cmdLog"), QStringLiteral("הצג יומן משלוחים שבטווח"));
    cmdSelectForFile = button(p, QStringLiteral("cmdSelectForFile"), QStringLiteral("בחר מסמכים להעברה"));
    ExcelButt = button(p, QStringLiteral("ExcelButt"), QStringLiteral("בנה קבצים להעברה"));
    f->addRow(QString(), row({cmdLog, cmdSelectForFile, ExcelButt}));
    MainTab->addTab(w4, QStringLiteral("הפקת קובץ משלוחים"));

    // Page 5
    QWidget *w5 = page(f);
    cmbPrinter = list(p, QStringLiteral("cmbPrinter"));
    f->addRow(caption(p, QStringLiteral("lblPrinter"), QStringLiteral("מדפסת ברירת מחדל:")), cmbPrinter);
    // The stock list takes its entries from labels::LabelStockNames(), so its indexes follow that
    // list's order.
    cmbLabelStock = list(p, QStringLiteral("cmbLabelStock"), labels::LabelStockNames());
    f->addRow(caption(p, QStringLiteral("lblLabelStock"), QStringLiteral("גודל מדבקה:")), cmbLabelStock);
    cmbLabelFormat = list(p, QStringLiteral("cmbLabelFormat"), {QStringLiteral("קלאסי"), QStringLiteral("מצומצם")});
    f->addRow(caption(p, QStringLiteral("lblLabelFormat"), QStringLiteral("פורמט הדפסה:")), cmbLabelFormat);
    // Only the sizes "(0)" and "(3)" have boxes; each name carries its number in brackets.
    txtLabFontSize0 = textBox(p, QStringLiteral("txtLabFontSize(0)"));
    f->addRow(caption(p, QStringLiteral("lblLabFontSize(0)"), QStringLiteral("גודל גופן בפרטי השולח:")), txtLabFontSize0);
    txtLabFontSize3 = textBox(p, QStringLiteral("txtLabFontSize(3)"));
    f->addRow(caption(p, QStringLiteral("lblLabFontSize(3)"), QStringLiteral("גודל גופן בשם הלקוח וכתובתו:")), txtLabFontSize3);
    chkShowBarcode = checkBox(p, QStringLiteral("chkShowBarcode"), QStringLiteral("הצג ברקוד משלוח"));
    chkSenderDetails = checkBox(p, QStringLiteral("chkSenderDetails"), QStringLiteral("הצג את פרטי השולח"));
    f->addRow(QString(), row({chkShowBarcode, chkSenderDetails}));
    // One sample label on the chosen printer and stock, to check them before the day.
    cmdTestLabel = button(p, QStringLiteral("cmdTestLabel"), QStringLiteral("הדפס מדבקת ניסיון"));
    f->addRow(QString(), row({cmdTestLabel}));
    MainTab->addTab(w5, QStringLiteral("עיצוב מדבקות"));

    // Page 6
    QWidget *w6 = page(f);
    cmdUpgrade = button(p, QStringLiteral("cmdUpgrade"), QStringLiteral("שידרוג בסיס נתונים"));
    // The about label is named for lookups by object name but is left out of byName, so find()
    // does not return it.
    auto *art = new QLabel(QStringLiteral("nvship"));
    art->setObjectName(QStringLiteral("imgAbout"));
    QFont big = art->font();
    big.setPointSize(36);
    art->setFont(big);
    f->addRow(QString(), art);
    f->addRow(QString(), cmdUpgrade);
    MainTab->addTab(w6, QStringLiteral("אודות"));

    // Strip
    auto *strip = new QHBoxLayout;
    // The strip sits below the tabs and stays visible whatever page is shown.
    cmdSave = button(p, QStringLiteral("cmdSave"), QStringLiteral("שמור הגדרות"));
    CmdStop = button(p, QStringLiteral("CmdStop"), QStringLiteral("עצור"));
    CmdStop->setToolTip(QStringLiteral("עצור את כל קריאת הנתונים"));
    Message1 = caption(p, QStringLiteral("Message1"), QString());
    Message1->setMinimumWidth(240);
    // A message may name a whole path: it takes a second line rather than
    // lose its end.
    Message1->setWordWrap(true);
    // A fixed 200 by 16 frame; the fill is a child frame of it that setProgress resizes.
    ProgressFrame = named(p, new QFrame, QStringLiteral("ProgressFrame"));
    ProgressFrame->setFrameShape(QFrame::Box);
    ProgressFrame->setFixedSize(200, 16);
    ProgressFill = named(p, new QFrame(ProgressFrame), QStringLiteral("ProgressFill"));
    ProgressFill->setStyleSheet(QStringLiteral("background-color: #2a6fdb;"));
    // The fill starts at width 0, an empty bar, until setProgress widens it.
    ProgressFill->setGeometry(0, 0, 0, 16);
    strip->addWidget(cmdSave);
    strip->addWidget(CmdStop);
    strip->addWidget(Message1, 1);
    strip->addWidget(ProgressFrame);
    outer->addLayout(strip);
    // Called last, once the switches and the controls they govern all exist, so the enabled states
    // are set from the values built above.
    followTheirCheckBoxes();
}

void Panel::followTheirCheckBoxes()
{
    // The carrier list counts only while "משלח:" is ticked, the header
    // field only while the parcels come from a header field.
    auto carrier = [this] { cmbCarrier->setEnabled(chkUseCarrier->checkState() == Qt::Checked); };
    auto boxesField = [this] { txtBoxesFrom->setEnabled(cmbBoxesFrom->currentIndex() == BoxesFromHeaderField); };
    // Each link is made with the governed widget as its context, so it is dropped if that widget
    // is destroyed.
    QObject::connect(chkUseCarrier, &QCheckBox::stateChanged, cmbCarrier, carrier);
    QObject::connect(cmbBoxesFrom, &QComboBox::currentIndexChanged, txtBoxesFrom, boxesField);
    // Both rules are run once here, so the enabled states match the defaults before any change:
    // the carrier list starts disabled while its check box is clear.
    carrier();
    boxesField();
}

QWidget *Panel::find(const QString &name) const
{
    // An exact lookup first; a name that is not in byName gives null here and falls through to the
    // search without case.
    if (QWidget *w = byName.value(name))
        return w;
    // A linear walk that returns the first key equal without case in byName's own order, so
    // "CMDSAVE" finds cmdSave. Null when nothing matches.
    for (auto it = byName.begin(); it != byName.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return nullptr;
}

void Panel::setProgress(double fraction)
{
    // Clamped, so 1.4 fills the frame and -0.2 empties it; in the 200-pixel frame, 0.5 gives a
    // width of 100.
    fraction = qBound(0.0, fraction, 1.0);
    const int width = int(ProgressFrame->width() * fraction);
    // An unchanged width returns before any repaint, so frequent calls that do not move the bar
    // cost little.
    if (width == ProgressFill->width())
        return;
    // The fill stands at the side the window reads from.
    const int x = ProgressFrame->layoutDirection() == Qt::RightToLeft ? ProgressFrame->width() - width : 0;
    // Right to left, a width of 100 in the 200 frame starts at x 100 and reaches the right edge;
    // left to right it starts at 0.
    ProgressFill->setGeometry(x, 0, width, ProgressFrame->height());
    // Runs keep the event loop waiting; the bar is painted as it moves.
    ProgressFrame->repaint();
}

} // namespace nv
