#include "desktop/DxClusterDialog.h"

#include "desktop/records/DesktopSettings.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumWidth = 460;
constexpr int kMinimumHeight = 380;

// The counterpart of entriesFromRows(), which splits at the last colon. The port must therefore
// stay last and be written as bare digits, without a group separator or a trailing note.
QString rowText(const QString &host, int port)
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

} // namespace

DxClusterDialog::DxClusterDialog(const QList<DxClusterEntry> &clusters, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("DX Cluster Setup — Varnel"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto *layout = new QVBoxLayout(this);

    auto *group = new QGroupBox(QStringLiteral("Favorite Clusters"), this);
    auto *groupLayout = new QVBoxLayout(group);
    clusterList = new QListWidget(group);
    for (const DxClusterEntry &entry : clusters)
        clusterList->addItem(rowText(entry.host, entry.port));
    groupLayout->addWidget(clusterList);

    auto *addRow = new QHBoxLayout;
    hostEdit = new QLineEdit(group);
    hostEdit->setPlaceholderText(QStringLiteral("hostname or IP"));
    portSpin = new QSpinBox(group);
    portSpin->setRange(DesktopSettings::kMinClusterPort, DesktopSettings::kMaxClusterPort);
    portSpin->setValue(kDefaultDxClusterPort);
    addButton = new QPushButton(QStringLiteral("Add"), group);
    removeButton = new QPushButton(QStringLiteral("Remove"), group);
    addRow->addWidget(hostEdit, 3);
    addRow->addWidget(portSpin, 1);
    addRow->addWidget(addButton);
    addRow->addWidget(removeButton);
    groupLayout->addLayout(addRow);
    entryNote = new QLabel(group);
    entryNote->setTextFormat(Qt::PlainText);
    entryNote->setWordWrap(true);
    groupLayout->addWidget(entryNote);
    layout->addWidget(group);
    connect(addButton, &QPushButton::clicked, this, &DxClusterDialog::addDxClusterRow);
    hostEdit->installEventFilter(this);
    portSpin->installEventFilter(this);
    connect(portSpin, &QSpinBox::valueChanged, this, [this] { m_portTextReverted = false; });
    connect(removeButton, &QPushButton::clicked, this, &DxClusterDialog::removeDxClusterRow);

    auto *note = new QLabel(
        QStringLiteral("Connects to ALL listed clusters simultaneously. Duplicate spots are\n"
                       "de-duplicated automatically. Login callsign from Preferences → My "
                       "Callsign.\nDefault: ")
            + rowText(QString::fromLatin1(kDefaultDxClusterHost), kDefaultDxClusterPort),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &DxClusterDialog::acceptWithTypedCluster);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Opens with no current row and the focus on the host field.
    clusterList->setCurrentRow(-1);
    hostEdit->setFocus();
}

DxClusterDialog::~DxClusterDialog() = default;

// Reads the rows afresh on each call. Text still waiting in the host field is not part of the
// result until Add has made it a row.
QList<DxClusterEntry> DxClusterDialog::clusters() const
{
    QStringList rows;
    for (int i = 0; i < clusterList->count(); ++i)
        rows.append(clusterList->item(i)->text());
    QList<DxClusterEntry> entries = entriesFromRows(rows);
    // Keeps the result from ever being empty: removing all the rows brings back the default
    // cluster instead of leaving none. The list on screen stays as it is.
    if (entries.isEmpty())
        entries.append(DxClusterEntry::defaultEntry());
    return entries;
}

QList<DxClusterEntry> DxClusterDialog::entriesFromRows(const QStringList &rows)
{
    QList<DxClusterEntry> entries;
    for (const QString &row : rows) {
        // The last colon, because an IPv6 host has colons of its own: "::1:7300" splits at index 3
        // into "::1" and 7300.
        const qsizetype colon = row.lastIndexOf(QLatin1Char(':'));
        // Covers both a missing colon (-1) and a leading one (0), so "myhost" and ":7300" are
        // skipped without stopping the rows after them.
        if (colon <= 0)
            continue;
        const QString host = row.left(colon);
        bool ok = false;
        // Fails on text that is empty, not a number or above 65535. The entry is then kept with
        // port 0, so "myhost:70000" gives "myhost" and 0.
        const quint16 port = row.mid(colon + 1).toUShort(&ok);
        if (!host.isEmpty())
            entries.append({host, ok ? port : quint16(0)});
    }
    return entries;
}

void DxClusterDialog::addDxClusterRow()
{
    const QString host = hostEdit->text().trimmed();
    entryNote->clear();
    if (host.isEmpty() || refuseTypedCluster())
        return;
    clusterList->addItem(rowText(host, portSpin->value()));
    hostEdit->clear();
}

bool DxClusterDialog::refuseTypedCluster()
{
    // While its text is being edited the spin box keeps its last good value; a text it cannot
    // read (cleared, or below the range) would otherwise add a port nobody typed. Said once:
    // the field then shows the value the next attempt takes.
    if (portSpin->hasAcceptableInput() && !m_portTextReverted)
        return false;
    m_portTextReverted = false;
    entryNote->setText(QStringLiteral("Not added — the port must be from %1 to %2.")
                           .arg(portSpin->minimum())
                           .arg(portSpin->maximum()));
    return true;
}

QString DxClusterDialog::typedRowText() const
{
    return rowText(hostEdit->text().trimmed(), portSpin->value());
}

void DxClusterDialog::acceptWithTypedCluster()
{
    if (!hostEdit->text().trimmed().isEmpty()) {
        if (refuseTypedCluster())
            return;
        // Host names and IPv6 digits ignore case, so a row differing only in case is the
        // same cluster.
        const QString typed = typedRowText();
        bool listed = false;
        for (int i = 0; i < clusterList->count() && !listed; ++i)
            listed = clusterList->item(i)->text().compare(typed, Qt::CaseInsensitive) == 0;
        if (!listed)
            addDxClusterRow();
    }
    accept();
}

bool DxClusterDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != hostEdit && watched != portSpin)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        // The fields would pass Enter on to the dialog, which presses OK; here it means Add.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addDxClusterRow();
            return true;
        }
        if (watched == portSpin)
            m_portTextReverted = false;
    } else if (event->type() == QEvent::FocusOut && watched == portSpin) {
        // Seen before the spin box puts its last good value back, which a click on Add or OK
        // causes.
        if (!portSpin->hasAcceptableInput() && !hostEdit->text().trimmed().isEmpty())
            m_portTextReverted = true;
    }
    return QDialog::eventFilter(watched, event);
}

void DxClusterDialog::removeDxClusterRow()
{
    // The list makes its first row current when it takes the focus, without selecting it;
    // only a row the operator chose counts.
    const int row = clusterList->currentRow();
    if (row < 0 || !clusterList->item(row)->isSelected())
        return;
    delete clusterList->takeItem(row);
}
