/*
 * Builds two side-by-side check lists and turns their tick marks into sets of chosen texts. The
 * constructor fills each list through addCheckList and keeps just the list pointers. The ticks
 * themselves are the dialog's state: the getters read them back through checkedTexts at the time
 * of the call. An empty set stands for "no filter" both going in and coming out, so it shows as
 * everything ticked.
 */
#include "desktop/ProgramsDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumWidth = 520;
constexpr int kMinimumHeight = 420;

void setAllChecked(QListWidget *list, Qt::CheckState state)
{
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(state);
}

// Adds one titled group to row and returns its list, which the group box owns, so the pointer
// lasts as long as the box. The texts double as the keys: they are matched against chosen here and
// returned by checkedTexts later.
QListWidget *addCheckList(const QString &title, const QString &objectName,
                          const QStringList &offered, const QSet<QString> &chosen,
                          QHBoxLayout *row, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    auto *list = new QListWidget(box);
    list->setObjectName(objectName);
    for (const QString &text : offered) {
        auto *item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // With an empty chosen set every item is ticked. Otherwise just the exact matches are, and
        // a chosen text that is not offered gets no item, so it is gone from the result after OK.
        item->setCheckState(chosen.isEmpty() || chosen.contains(text) ? Qt::Checked
                                                                      : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto *buttons = new QHBoxLayout;
    auto *all = new QPushButton(QStringLiteral("All"), box);
    auto *none = new QPushButton(QStringLiteral("None"), box);
    // Neither may take Return from OK.
    all->setAutoDefault(false);
    none->setAutoDefault(false);
    // The list is the context object, so the connection ends with it and the lambda cannot run on
    // a deleted list.
    QObject::connect(all, &QPushButton::clicked, list,
                     [list] { setAllChecked(list, Qt::Checked); });
    QObject::connect(none, &QPushButton::clicked, list,
                     [list] { setAllChecked(list, Qt::Unchecked); });
    buttons->addWidget(all);
    buttons->addWidget(none);
    layout->addLayout(buttons);
    row->addWidget(box);
    return list;
}

// With three items and two ticked the sizes are 2 and 3, so the two texts come back. With all
// three ticked they are equal and the result is empty. The comparison relies on the texts in a
// list being distinct, because the set merges repeats while count() does not.
QSet<QString> checkedTexts(const QListWidget *list)
{
    QSet<QString> checked;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Checked)
            checked.insert(list->item(row)->text());
    }
    // All checked is no filter, as is none.
    return checked.size() == list->count() ? QSet<QString>() : checked;
}

} // namespace

ProgramsDialog::ProgramsDialog(const QStringList &programs, const QSet<QString> &chosenPrograms,
                               const QStringList &associations,
                               const QSet<QString> &chosenAssociations, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Programs & Associations — Varnel"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_programList = addCheckList(QStringLiteral("POTA Programs"),
                                 QStringLiteral("potaProgramList"), programs, chosenPrograms,
                                 row, this);
    m_associationList = addCheckList(QStringLiteral("SOTA Associations"),
                                     QStringLiteral("sotaAssociationList"), associations,
                                     chosenAssociations, row, this);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QSet<QString> ProgramsDialog::chosenPrograms() const
{
    return checkedTexts(m_programList);
}

QSet<QString> ProgramsDialog::chosenAssociations() const
{
    return checkedTexts(m_associationList);
}
