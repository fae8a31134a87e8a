// The DX Cluster Setup dialog: edits the list of clusters the window joins at once. Built from
// the current list and handing back the edited one (the default cluster when left empty); it
// applies nothing itself. A typed cluster it cannot take is said in its own note line, never
// dropped. Main thread.
#pragma once

#include "sources/DxClusterEntry.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

class DxClusterDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DxClusterDialog)

public:
    explicit DxClusterDialog(const QList<DxClusterEntry> &clusters, QWidget *parent = nullptr);
    ~DxClusterDialog() override;

    // The list's rows as entries, in order; the default entry when no row gives one.
    QList<DxClusterEntry> clusters() const;

    // "host:port" rows split at their last ":", so an IPv6 host stays whole; a row without a
    // ":" past its first character or with an empty host gives nothing, a port that is not a
    // 16-bit number gives 0.
    static QList<DxClusterEntry> entriesFromRows(const QStringList &rows);

    // Appends the trimmed host and the port as a row and clears the host; a blank host adds
    // nothing, a port the spin box cannot read adds nothing and is said in the note line.
    void addDxClusterRow();
    // Takes out the current row, if any.
    void removeDxClusterRow();

    // The widgets, for tests that fill the form as a user would.
    QListWidget *clusterList = nullptr;
    QLineEdit *hostEdit = nullptr;
    QSpinBox *portSpin = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
    // Says why a typed cluster was not taken; empty otherwise.
    QLabel *entryNote = nullptr;

private:
    // Enter in the host or port field adds the typed cluster instead of pressing OK.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // OK first takes a typed cluster that is not listed yet; one that cannot be taken keeps
    // the dialog open.
    void acceptWithTypedCluster();
    // Says in the note line why the typed cluster cannot be added, if it cannot.
    bool refuseTypedCluster();
    QString typedRowText() const;

    // The port field lost the focus holding a text it could not read and went back to its last
    // good value, a port the operator did not type.
    bool m_portTextReverted = false;
};
