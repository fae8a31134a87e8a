/*
 * Hands each prompt to Qt's static dialog functions, which are modal, so a call returns once the
 * operator has closed the box.
 */
#include "desktop/ExportPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

QString DialogExportPrompts::saveFileName(QWidget *parent, const QString &caption,
                                          const QString &proposedPath, const QString &filter)
{
    // Qt asks before replacing an existing file, since no option here turns that off.
    return QFileDialog::getSaveFileName(parent, caption, proposedPath, filter);
}

void DialogExportPrompts::information(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

void DialogExportPrompts::warning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}
