// What a log export asks the operator: the file to write, and the boxes that say why nothing
// was written. The window uses the Qt dialogs below; tests answer with their own. Main thread.
#pragma once

#include <QString>

class QWidget;

class ExportPrompts
{
public:
    ExportPrompts() = default;
    virtual ~ExportPrompts() = default;
    ExportPrompts(const ExportPrompts &) = delete;
    ExportPrompts &operator=(const ExportPrompts &) = delete;

    // The chosen path, or an empty text when the operator cancels.
    virtual QString saveFileName(QWidget *parent, const QString &caption,
                                 const QString &proposedPath, const QString &filter) = 0;
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
};

// The modal save-file dialog and message boxes, each with an OK button.
class DialogExportPrompts : public ExportPrompts
{
public:
    QString saveFileName(QWidget *parent, const QString &caption, const QString &proposedPath,
                         const QString &filter) override;
    void information(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
};
