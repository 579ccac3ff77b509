#include "shell/CardLog.h"

#include "shell/Card.h"
#include "shell/Panel.h"

#include "common/Error.h"
#include "common/Titles.h"
#include "common/UiSeam.h"
#include "localdb/LogCopy.h"
#include "localdb/LogFile.h"
#include "localdb/Schema.h"
#include "platform/LogLocation.h"
#include "platform/PgPass.h"

#include <QLineEdit>
#include <QObject>

namespace nv::desk {

namespace {

// The text without its password, the password kept in the password file.
// Should that fail, the password still leaves the panel: a shown password
// is worse than one typed again.
void setAside(Card &card, QLineEdit *box)
{
    const QString text = box->text();
    QString kept;
    try {
        kept = db::setPasswordAside(text);
    } catch (const Error &e) {
        kept = db::withoutPassword(text);
        card.ui().msgBox(e.description(), mb::OKOnly | mb::Critical, title::Fault);
    }
    if (kept != text)
        box->setText(kept);
}

} // namespace

void keepLogPasswordsOffThePanel(Card &card)
{
    for (QLineEdit *box : {card.panel().txtDBLocation, card.panel().txtLogCopyTo}) {
        // Typed: set aside once the clerk leaves the box, not at every key.
        QObject::connect(box, &QLineEdit::editingFinished, &card, [&card, box] { setAside(card, box); });
        // Set by a host, a script or a definitions file: at once.
        QObject::connect(box, &QLineEdit::textChanged, &card, [&card, box] {
            if (!box->hasFocus())
                setAside(card, box);
        });
    }
}

void cmdLogCopy_Click(Card &card)
{
    const Panel &p = card.panel();
    const QString from = p.txtDBLocation->text().trimmed();
    const QString to = p.txtLogCopyTo->text().trimmed();
    if (from.isEmpty() || to.isEmpty()) {
        card.ui().msgBox(QStringLiteral("יש למלא את מיקום יומן המשלוחים ואת המיקום שאליו יועתק"), mb::OKOnly | mb::Critical,
                         title::Error);
        return;
    }
    const QString source = localdb::logPathFor(from);
    const QString target = localdb::logPathFor(to);
    if (card.ui().msgBox(QStringLiteral("להעתיק את יומן המשלוחים %1 אל %2?")
                             .arg(localdb::LogName(source), localdb::LogName(target)),
                         mb::YesNo | mb::Question, title::Notice)
        != mb::Yes)
        return;
    const localdb::CopyCount n = localdb::CopyLog(from, to);
    card.ui().msgBox(QStringLiteral("הועתקו %1 משלחים ו-%2 מסמכים אל %3")
                         .arg(n.carriers)
                         .arg(n.documents)
                         .arg(localdb::LogName(target)),
                     mb::OKOnly | mb::Information, title::Notice);
}

} // namespace nv::desk
