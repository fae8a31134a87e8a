/*
 * Wraps the tmux command line: each operation runs a short-lived tmux client against a server that
 * only this object's socket reaches. start() builds one shell line that runs the program and
 * leaves its stderr and exit status as files in the temporary folder, where standardError() and
 * exitCode() pick them up. The screen is read by capturing the pane, either as plain rows or as
 * cells parsed from the colour escapes. The waiting methods poll these readings, since nothing
 * signals a change. start() has to come first, as the other commands address the session it
 * creates.
 */
#include "support/TmuxSession.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

constexpr int kPollMs = 40;
// A fixed name is enough, because each object talks to its own server through its own socket.
const QString kSession = QStringLiteral("varnel");

// A missing file and an empty one look the same to the caller; exitCode() relies on getting empty
// bytes for both.
QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Applies one SGR parameter list to the running attributes.
void applySgr(const QList<int> &parameters, ScreenCell &state)
{
    // Parameters act from left to right on attributes that persist: "0;1;31" resets, then sets
    // bold, then foreground 1. Codes without a branch here leave the state alone.
    for (int i = 0; i < parameters.size(); ++i) {
        const int p = parameters.at(i);
        if (p == 0) {
            state = ScreenCell();
        } else if (p == 1) {
            state.bold = true;
        } else if (p == 22) {
            state.bold = false;
        } else if (p >= 30 && p <= 37) {
            state.foreground = p - 30;
        } else if (p == 39) {
            state.foreground = -1;
        } else if (p >= 40 && p <= 47) {
            state.background = p - 40;
        } else if (p == 49) {
            state.background = -1;
        } else if (p >= 90 && p <= 97) {
            // Bright colours follow the eight basic ones: 91 gives 9, and 104 as a background
            // gives 12.
            state.foreground = p - 90 + 8;
        } else if (p >= 100 && p <= 107) {
            state.background = p - 100 + 8;
        } else if ((p == 38 || p == 48) && i + 2 < parameters.size() && parameters.at(i + 1) == 5) {
            (p == 38 ? state.foreground : state.background) = parameters.at(i + 2);
            // Steps over the "5" and the colour index. Without it, "38;5;1" would set foreground 1
            // and then read the index again as bold.
            i += 2;
        }
    }
}

} // namespace

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. An empty text
// gives '', which still counts as an argument.
QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QList<ScreenRow> parseEscapedCapture(const QString &captured)
{
    QList<ScreenRow> rows;
    ScreenRow row;
    // Declared outside the loop and not reset at a line break, because a colour set on one row
    // holds on the next until another sequence changes it.
    ScreenCell state;
    for (int i = 0; i < captured.size(); ++i) {
        const QChar c = captured.at(i);
        if (c == QLatin1Char('\n')) {
            rows.append(row);
            row.clear();
            continue;
        }
        if (c == QChar(0x1b) && i + 1 < captured.size() && captured.at(i + 1) == QLatin1Char('[')) {
            int end = i + 2;
            // Finds the letter that ends the sequence. If the text stops before one, end reaches
            // the size and the outer loop finishes without adding cells.
            while (end < captured.size() && !captured.at(end).isLetter())
                ++end;
            if (end < captured.size() && captured.at(end) == QLatin1Char('m')) {
                QList<int> parameters;
                const QString body = captured.mid(i + 2, end - i - 2);
                // An omitted parameter means 0, so "ESC[m" splits into one empty part and resets
                // the attributes just as "ESC[0m" does.
                for (const QString &part : body.split(QLatin1Char(';')))
                    parameters.append(part.isEmpty() ? 0 : part.toInt());
                applySgr(parameters, state);
            }
            // Continues after the final letter, so sequences other than "m" are dropped without
            // leaving cells.
            i = end;
            continue;
        }
        ScreenCell cell = state;
        cell.text = c;
        // A character outside the 16-bit range is two QChars but one cell, so the second half is
        // taken along here.
        if (c.isHighSurrogate() && i + 1 < captured.size())
            cell.text += captured.at(++i);
        row.append(cell);
    }
    // Keeps a last row that has no line break; a capture ending in a line break adds no extra
    // empty row.
    if (!row.isEmpty())
        rows.append(row);
    return rows;
}

// m_socket is built from m_dir, so m_dir has to stay declared before it in the class.
TmuxSession::TmuxSession()
    : m_socket(m_dir.path() + QStringLiteral("/tmux.sock"))
{
    QFile config(m_dir.path() + QStringLiteral("/tmux.conf"));
    if (config.open(QIODevice::WriteOnly)) {
        config.write("set -g default-terminal tmux-256color\n"
                     "set -g status off\n"
                     "set -g remain-on-exit on\n"
                     "set -g history-limit 0\n");
    }
}

// The body runs before the members are destroyed, so the folder with the socket is still there
// when the server is told to end.
TmuxSession::~TmuxSession()
{
    if (m_started)
        run({QStringLiteral("kill-server")});
}

bool TmuxSession::isValid() const
{
    return m_dir.isValid();
}

QString TmuxSession::run(const QStringList &arguments, bool *ok) const
{
    QProcess tmux;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these variables inherited from a tmux the tests may themselves run in, the client would
    // take itself for nested and new-session could refuse.
    environment.remove(QStringLiteral("TMUX"));
    environment.remove(QStringLiteral("TMUX_PANE"));
    tmux.setProcessEnvironment(environment);
    tmux.start(QStringLiteral("tmux"), QStringList{QStringLiteral("-u"), QStringLiteral("-S"),
                                                   m_socket, QStringLiteral("-f"),
                                                   m_dir.path() + QStringLiteral("/tmux.conf")}
                                           + arguments);
    const bool finished = tmux.waitForFinished(10000);
    // waitForFinished() is also false when tmux could not be started, so a missing tmux, a timeout
    // and a non-zero exit all give false.
    if (ok)
        *ok = finished && tmux.exitStatus() == QProcess::NormalExit && tmux.exitCode() == 0;
    return QString::fromUtf8(tmux.readAllStandardOutput());
}

bool TmuxSession::start(const Launch &launch, int columns, int lines)
{
    // For program /bin/app, argument "a b" and no stdinPath, the line is: '/bin/app' 'a b'
    // 2>'<folder>/stderr'; echo $? >'<folder>/exit-status'; exec sleep 3600.
    QString command = shellQuoted(launch.program);
    for (const QString &argument : launch.arguments)
        command += QLatin1Char(' ') + shellQuoted(argument);
    if (!launch.stdinPath.isEmpty())
        command += QStringLiteral(" <") + shellQuoted(launch.stdinPath);
    command += QStringLiteral(" 2>") + shellQuoted(m_dir.path() + QStringLiteral("/stderr"));
    // The pane lives on after the program, so that the terminal's state it left stays readable.
    command += QStringLiteral("; echo $? >")
        + shellQuoted(m_dir.path() + QStringLiteral("/exit-status"))
        + QStringLiteral("; exec sleep 3600");

    // The pane's environment is the server's, taken when it starts: set it on this first call.
    QStringList environment;
    QProcessEnvironment values;
    values.insert(QStringLiteral("HOME"), launch.home);
    values.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    values.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Inserted last, so a caller's value replaces HOME or the locale settings above when the key
    // is the same.
    values.insert(launch.extraEnvironment);
    for (const QString &key : values.keys())
        environment << QStringLiteral("-e") << key + QLatin1Char('=') + values.value(key);

    bool ok = false;
    run(QStringList{QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                    kSession, QStringLiteral("-x"), QString::number(columns),
                    QStringLiteral("-y"), QString::number(lines)}
            + environment + QStringList{command},
        &ok);
    // Set even when new-session failed, so that the destructor still tells any server left on the
    // socket to end.
    m_started = true;
    return ok;
}

QStringList TmuxSession::screen() const
{
    QStringList rows = run({QStringLiteral("capture-pane"), QStringLiteral("-p"),
                            QStringLiteral("-t"), kSession})
                           .split(QLatin1Char('\n'));
    // The capture ends with a line break, and split() turns that into one empty entry too many. A
    // failed capture is a single empty entry and so ends as an empty list.
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QList<ScreenRow> TmuxSession::cells() const
{
    return parseEscapedCapture(run({QStringLiteral("capture-pane"), QStringLiteral("-p"),
                                    QStringLiteral("-e"), QStringLiteral("-N"),
                                    QStringLiteral("-t"), kSession}));
}

// tmux looks up key names here, so "Enter" presses the key; typeText() passes -l and would type
// the five letters instead.
bool TmuxSession::sendKeys(const QStringList &keys) const
{
    bool ok = false;
    run(QStringList{QStringLiteral("send-keys"), QStringLiteral("-t"), kSession} + keys, &ok);
    return ok;
}

bool TmuxSession::typeText(const QString &text) const
{
    bool ok = false;
    run({QStringLiteral("send-keys"), QStringLiteral("-t"), kSession, QStringLiteral("-l"), text},
        &ok);
    return ok;
}

bool TmuxSession::resize(int columns, int lines) const
{
    bool ok = false;
    run({QStringLiteral("resize-window"), QStringLiteral("-t"), kSession, QStringLiteral("-x"),
         QString::number(columns), QStringLiteral("-y"), QString::number(lines)},
        &ok);
    return ok;
}

bool TmuxSession::recordOutputTo(const QString &path) const
{
    bool ok = false;
    run({QStringLiteral("pipe-pane"), QStringLiteral("-O"), QStringLiteral("-t"), kSession,
         QStringLiteral("cat >>") + shellQuoted(path)},
        &ok);
    return ok;
}

bool TmuxSession::waitForScreen(const std::function<bool(const QStringList &)> &ready,
                                int timeoutMs)
{
    // The predicate is tried before the deadline is looked at, so even a timeout of 0 checks the
    // screen once. m_lastScreen is replaced on each round and after a timeout holds the screen
    // that was judged last.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        m_lastScreen = screen();
        if (ready(m_lastScreen))
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(kPollMs);
    }
}

bool TmuxSession::waitForText(const QString &text, int timeoutMs)
{
    return waitForScreen(
        [&text](const QStringList &rows) {
            // Rows are joined with line breaks, so a text that wraps in the terminal is not found
            // unless the caller puts the break in.
            return rows.join(QLatin1Char('\n')).contains(text);
        },
        timeoutMs);
}

QString TmuxSession::lastScreenText() const
{
    return m_lastScreen.join(QLatin1Char('\n'));
}

bool TmuxSession::waitForExit(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (exitCode() < 0) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(kPollMs);
    }
    return true;
}

int TmuxSession::exitCode() const
{
    // The shell creates the file before echo has written to it. An empty file fails to convert and
    // gives -1, so the waiting loop simply polls again.
    const QByteArray text = readWholeFile(m_dir.path() + QStringLiteral("/exit-status")).trimmed();
    bool ok = false;
    const int code = text.toInt(&ok);
    return ok ? code : -1;
}

QByteArray TmuxSession::standardError() const
{
    return readWholeFile(m_dir.path() + QStringLiteral("/stderr"));
}

QString TmuxSession::paneFormat(const QString &format) const
{
    return run({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                kSession, format})
        .trimmed();
}
