// The "Programs & Associations" dialog: two check lists, the POTA programme prefixes and the
// SOTA association prefixes offered, each with All and None. Takes the offered prefixes and
// the chosen sets, hands back the chosen sets as the filter reads them. Main thread, modal.
#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

class QListWidget;

class ProgramsDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgramsDialog)

public:
    // An empty chosen set means no filter: every offered item starts checked.
    ProgramsDialog(const QStringList &programs, const QSet<QString> &chosenPrograms,
                   const QStringList &associations, const QSet<QString> &chosenAssociations,
                   QWidget *parent = nullptr);

    // Empty when every item (or none) is checked, which both mean no filter; otherwise the
    // checked items' texts.
    QSet<QString> chosenPrograms() const;
    QSet<QString> chosenAssociations() const;

private:
    QListWidget *m_programList = nullptr;
    QListWidget *m_associationList = nullptr;
};
