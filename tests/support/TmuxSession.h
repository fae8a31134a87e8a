// A program run in a private tmux server, read and driven as a user would: its screen as
// text or with colours, keys sent to it, its window resized, its output recorded. Each
// session has its own socket and folder, and the server goes with the object. Main thread;
// the waits keep the test's event loop running so that loopback fakes keep answering.
#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// One character cell of a screen captured with its attributes. Colours are curses numbers
// (0 to 7, 8 and up for the bright ones), -1 the terminal's default.
struct ScreenCell {
    QString text;
    int foreground = -1;
    int background = -1;
    bool bold = false;
};
using ScreenRow = QList<ScreenCell>;

class TmuxSession
{
public:
    TmuxSession();
    ~TmuxSession();
    TmuxSession(const TmuxSession &) = delete;
    TmuxSession &operator=(const TmuxSession &) = delete;

    bool isValid() const;

    struct Launch {
        QString program;
        QStringList arguments;
        QString home;
        // Standard input comes from this file (a FIFO for instance) instead of the terminal.
        QString stdinPath;
        QProcessEnvironment extraEnvironment;
    };
    // Starts the program in a new detached session of that size: TERM tmux-256color,
    // LANG C.UTF-8, no status line, the pane kept after the program ends.
    bool start(const Launch &launch, int columns, int lines);

    // The pane, one entry per row, without trailing blanks.
    QStringList screen() const;
    // The pane with its colours, trailing blanks included.
    QList<ScreenRow> cells() const;

    bool sendKeys(const QStringList &keys) const;
    bool typeText(const QString &text) const;
    bool resize(int columns, int lines) const;
    // Appends everything the program writes to the terminal to the file.
    bool recordOutputTo(const QString &path) const;

    // Polls the screen until the predicate holds; the last screen is kept for messages.
    bool waitForScreen(const std::function<bool(const QStringList &)> &ready,
                       int timeoutMs = 15000);
    bool waitForText(const QString &text, int timeoutMs = 15000);
    QString lastScreenText() const;

    // After the program ended: its exit code (-1 while it runs) and what it wrote to stderr.
    bool waitForExit(int timeoutMs = 15000);
    int exitCode() const;
    QByteArray standardError() const;
    // A tmux format evaluated for the pane, such as "#{alternate_on}".
    QString paneFormat(const QString &format) const;

    QString folder() const { return m_dir.path(); }

private:
    QString run(const QStringList &arguments, bool *ok = nullptr) const;

    QTemporaryDir m_dir;
    QString m_socket;
    QStringList m_lastScreen;
    bool m_started = false;
};

// Parses tmux's capture with escapes (SGR sequences only) into rows of cells.
QList<ScreenRow> parseEscapedCapture(const QString &captured);

// Shell quoting for a single argument.
QString shellQuoted(const QString &text);
