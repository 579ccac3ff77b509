#pragma once
// The public members of the control as the headless host reaches them: by
// name, with their arguments as command-line texts.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace nv {

class Card;

// Thrown for a call the command line cannot make (unknown member, wrong
// count or form of arguments): a usage error, not the member's own failure.
struct UsageError {
    QString message;
};

struct MemberCall {
    QString name;
    int minArgs = 0;
    int maxArgs = 0;
    QString usage;
    // The printed result, or nullopt for members without one.
    std::function<std::optional<QString>(Card &, const QStringList &)> run;
};

const QList<MemberCall> &Members();
const MemberCall *findMember(const QString &name);

// Argument forms: Booleans true/false, numbers in decimal, texts as given.
bool parseBool(const QString &s);
qint16 parseInt16(const QString &s);
qint32 parseInt32(const QString &s);
quint8 parseByte(const QString &s);
double parseDouble(const QString &s);

// Result forms: Booleans True/False, numbers in shortest decimal.
QString boolText(bool b);

} // namespace nv
