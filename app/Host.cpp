/*
 * Runs the program from its command line: `runHost` picks a path from the word after the program
 * name, opening the desk window when there is none, or sending it to the headless runner, the
 * demo, the log copier or the member list. `runHeadless` parses options wherever they stand,
 * checks the target, and queues the scripted answers and choices on a seam. It then builds a
 * `Card` with that seam and no settings store, applies every `--set`, runs the member or click,
 * and prints every `--print`. Usage errors exit with 2 after the usage text; the card's own
 * `Error` exits with 1 after one `ERROR` line.
 */
#include "app/Host.h"

#include "app/Members.h"
#include "common/Error.h"
#include "localdb/LogCopy.h"
#include "platform/SettingsStore.h"
#include "shell/Card.h"
#include "shell/ScriptedSeam.h"

#include <QApplication>
#include <QMainWindow>

#include <cstdio>

namespace nv {

namespace {

// Flushes after every line, so lines on standard output and standard error appear in the order
// they were written.
void printLine(FILE *to, const QString &text)
{
    const QByteArray b = text.toUtf8();
    std::fprintf(to, "%s\n", b.constData());
    std::fflush(to);
}

// Always returns 2, so a caller can return the result as the exit code for a wrong command line;
// the help path ignores it and exits with 0.
int usage(const QString &why)
{
    if (!why.isEmpty())
        printLine(stderr, QStringLiteral("nvship: ") + why);
    printLine(stderr, QStringLiteral(
        "usage: nvship                                 open the desk window\n"
        "       nvship call [OPTIONS] MEMBER [ARG...]  run one public member headless\n"
        "       nvship click [OPTIONS] CONTROL         run one panel command headless\n"
        "       nvship demo [--out DIR] [--smtp HOST[:PORT]]\n"
        "                                              run the day on the demo data\n"
        "       nvship members                         list the public members\n"
        "       nvship log copy FROM TO                copy a shipping log (folder, file\n"
        "                                              or server) into an empty one\n"
        "OPTIONS: --set NAME=VALUE  --print NAME  --answer yes|no  --choose PATH"));
    return 2;
}

// `sets`, `answers` and `choices` keep command-line order; the first word of `rest` is the member
// or control name and the remaining words are the member's arguments.
struct Options {
    QList<QPair<QString, QString>> sets;
    QStringList prints;
    QList<bool> answers;
    QStringList choices;
    QStringList rest;
};

// Options may stand anywhere on the line, before or after the member or
// control name; "--" ends them, for arguments that begin with "--".
Options parseOptions(const QStringList &args, int from)
{
    Options o;
    int i = from;
    // Captures `i` by reference and advances it past the value it returns, so the loop's `++i`
    // moves on to the next word; an option given last throws instead.
    auto value = [&](const QString &opt) -> QString {
        if (i + 1 >= args.size())
            throw UsageError{QStringLiteral("%1 needs a value").arg(opt)};
        return args[++i];
    };
    bool optionsEnded = false;
    for (; i < args.size(); ++i) {
        const QString &a = args[i];
        if (optionsEnded) {
            o.rest << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true; // what follows are arguments, even if they begin with "--"
        } else if (a == QLatin1String("--set")) {
            const QString nv = value(a);
            const int eq = nv.indexOf(QLatin1Char('='));
            // `eq` is -1 when there is no '=' and 0 when the name is empty, and both are rejected;
            // the split is at the first '=', so "A=b=c" gives name "A" and value "b=c", and "A="
            // gives an empty value.
            if (eq <= 0)
                throw UsageError{QStringLiteral("--set takes NAME=VALUE, not %1").arg(nv)};
            o.sets.append({nv.left(eq), nv.mid(eq + 1)});
        } else if (a == QLatin1String("--print")) {
            o.prints << value(a);
        } else if (a == QLatin1String("--answer")) {
            // Lowercased before the check, so "YES" is accepted; the error message shows the
            // lowercased text.
            const QString v = value(a).toLower();
            if (v != QLatin1String("yes") && v != QLatin1String("no"))
                throw UsageError{QStringLiteral("--answer takes yes or no, not %1").arg(v)};
            o.answers << (v == QLatin1String("yes"));
        } else if (a == QLatin1String("--choose")) {
            o.choices << value(a);
        } else if (a.startsWith(QLatin1String("--"))) {
            throw UsageError{QStringLiteral("unknown option %1").arg(a)};
        } else {
            o.rest << a;
        }
    }
    return o;
}

void applySet(Card &card, const QString &name, const QString &value)
{
    // A module value wins over a panel control of the same name, because the control is looked up
    // only when `setModuleValue` declines the name.
    if (card.setModuleValue(name, value))
        return;
    ControlRef c = card.control(name);
    if (c.isNull())
        throw UsageError{QStringLiteral("no panel control or module value named %1").arg(name)};
    try {
        // The control's own `Error` is rethrown as a usage error, so a bad `--set` value exits
        // with 2 and shows the usage text.
        c.setCliValue(value);
    } catch (const Error &e) {
        throw UsageError{QStringLiteral("%1 cannot take %2: %3").arg(name, value, e.description())};
    }
}

QString printed(Card &card, const QString &name)
{
    // The lookup order matches `applySet`: module value names first, then panel controls.
    if (Card::moduleValueNames().contains(name))
        return card.moduleValue(name);
    ControlRef c = card.control(name);
    if (c.isNull())
        throw UsageError{QStringLiteral("no panel control or module value named %1").arg(name)};
    return c.cliValue();
}

} // namespace

int runHeadless(const QStringList &args)
{
    // `args[0]` is the program and `args[1]` the verb; `value` gives an empty text when the verb
    // is absent, and options start at index 2.
    const QString verb = args.value(1);
    Options opts;
    try {
        opts = parseOptions(args, 2);
    } catch (const UsageError &u) {
        return usage(u.message);
    }
    if (opts.rest.isEmpty())
        return usage(QStringLiteral("%1 needs a %2 name").arg(verb, verb == QLatin1String("call") ? QStringLiteral("member") : QStringLiteral("control")));

    const QString target = opts.rest.takeFirst();
    const MemberCall *member = nullptr;
    if (verb == QLatin1String("call")) {
        member = findMember(target);
        if (!member)
            return usage(QStringLiteral("no public member named %1").arg(target));
        // The argument count is checked against the member's range before any card is built, so a
        // wrong count never reaches the member.
        if (opts.rest.size() < member->minArgs || opts.rest.size() > member->maxArgs)
            return usage(QStringLiteral("%1 takes: %2").arg(member->name, member->usage));
    } else if (!opts.rest.isEmpty()) {
        return usage(QStringLiteral("click takes no arguments after the control name"));
    }

    ScriptedSeam seam;
    seam.setEcho(true);
    for (bool yes : opts.answers)
        seam.answer(yes);
    for (const QString &p : opts.choices)
        seam.choose(p);

    int code = 0;
    {
        Card card(nullptr, CardServices{&seam, nullptr});
        try {
            // Sets run before the member or click, so they set the state it sees; a failing set
            // stops the run and skips the prints.
            for (const auto &[name, value] : opts.sets)
                applySet(card, name, value);
            if (member) {
                const std::optional<QString> result = member->run(card, opts.rest);
                if (result)
                    printLine(stdout, *result);
            } else if (!card.click(target)) {
                throw UsageError{QStringLiteral("no panel command on a control named %1").arg(target)};
            }
            // Prints come after the run, so they show the values it left behind.
            for (const QString &name : opts.prints)
                printLine(stdout, name + QLatin1Char('=') + printed(card, name));
        } catch (const UsageError &u) {
            code = usage(u.message);
        } catch (const Error &e) {
            printLine(stderr, QStringLiteral("ERROR %1: %2").arg(e.number()).arg(e.description()));
            code = 1;
        }
        card.UserControl_Terminate();
    }
    return code;
}

std::unique_ptr<QMainWindow> createDeskWindow(CardServices services)
{
    auto window = std::make_unique<QMainWindow>();
    window->setWindowTitle(QStringLiteral("nvship – דלפק משלוחים"));
    window->setLayoutDirection(Qt::RightToLeft);
    // The card is parented to the window, so it is destroyed with the window.
    window->setCentralWidget(new Card(window.get(), services));
    window->resize(900, 560);
    return window;
}

// Moving a log is a job for whoever looks after the desks, from a shell;
// its result is one line either way.
int runLogCopy(const QStringList &args)
{
    // Exactly five words: program, "log", "copy", FROM and TO.
    if (args.value(2) != QLatin1String("copy") || args.size() != 5)
        return usage(QStringLiteral("log takes: copy FROM TO"));
    try {
        const localdb::CopyCount n = localdb::CopyLog(args.at(3), args.at(4));
        // Reports the carrier and document counts that `CopyLog` returned.
        printLine(stdout, QStringLiteral("הועתקו %1 משלחים ו-%2 מסמכים").arg(n.carriers).arg(n.documents));
        return 0;
    } catch (const Error &e) {
        printLine(stderr, QStringLiteral("nvship: ") + e.description());
        return 1;
    }
}

int runHost(const QStringList &args)
{
    const QString verb = args.value(1);
    if (verb.isEmpty()) {
        // The window is held until the event loop returns, then destroyed on leaving this branch.
        const std::unique_ptr<QMainWindow> window = createDeskWindow();
        window->show();
        return QApplication::exec();
    }
    if (verb == QLatin1String("call") || verb == QLatin1String("click"))
        return runHeadless(args);
    if (verb == QLatin1String("demo"))
        return runDemo(args);
    if (verb == QLatin1String("log"))
        return runLogCopy(args);
    if (verb == QLatin1String("members")) {
        for (const MemberCall &m : Members())
            printLine(stdout, m.name + (m.usage.isEmpty() ? QString() : QLatin1Char(' ') + m.usage));
        return 0;
    }
    // Help prints the usage text but exits with 0, not with the 2 that `usage` returns.
    if (verb == QLatin1String("--help") || verb == QLatin1String("-h") || verb == QLatin1String("help")) {
        usage(QString());
        return 0;
    }
    return usage(QStringLiteral("unknown command %1").arg(verb));
}

} // namespace nv
