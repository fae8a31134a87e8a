// The DX Cluster Setup dialog: edits the list of clusters the window joins at once. Built from
// the current list and handing back the edited one (the default cluster when left empty); it
// applies nothing itself. Main thread.
#pragma once

#include "sources/DxClusterEntry.h"

#include <QDialog>
#include <QList>
#include <QStringList>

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
    // nothing.
    void addDxClusterRow();
    // Takes out the current row, if any.
    void removeDxClusterRow();

    // The widgets, for tests that fill the form as a user would.
    QListWidget *clusterList = nullptr;
    QLineEdit *hostEdit = nullptr;
    QSpinBox *portSpin = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
};
