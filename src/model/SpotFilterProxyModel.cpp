/*
 * Filters and sorts the rows of a StationModel for display. Each filter setter stores its
 * criterion and calls refilter, which makes the base class ask filterAcceptsRow about the rows
 * again; a timer does the same so that ageing rows drop out. All rows of a pass are measured
 * against one cached "now", which must be forgotten before the next pass begins. Sorting reads the
 * spots directly in lessThan instead of going through the model's data.
 */
#include "SpotFilterProxyModel.h"

#include "model/BandRange.h"

#include <QTimer>

#include <utility>

namespace {

constexpr qint64 kSecsPerMinute = 60;

// "US-1234" with '-' gives "US"; a reference without the separator is its own prefix.
QString prefixBefore(const QString &reference, QChar separator)
{
    const int at = reference.indexOf(separator);
    return at < 0 ? reference : reference.left(at);
}

} // namespace

// The source switches start with all on except the sixth, dx. Their order is that of
// setSourceFilter's parameters, and filterAcceptsRow uses a spot's source number as the index.
SpotFilterProxyModel::SpotFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent),
      sourceEnabled{true, true, true, true, true, false, true},
      statusMode(StatusFilterMode::Active),
      modeEnabled{true, true, true, true, true},
      maxAgeMinutes(kDefaultMaxAgeMinutes),
      refilterTimer(new QTimer(this))
{
    // lessThan takes its direct path only under this role; with another sort role it leaves the
    // work to the base class.
    setSortRole(Qt::UserRole);
    refilterTimer->setInterval(kRefilterIntervalMs);
    // Rows age out of view while no merge happens.
    connect(refilterTimer, &QTimer::timeout, this, &SpotFilterProxyModel::refilter);
    refilterTimer->start();
}

SpotFilterProxyModel::~SpotFilterProxyModel() = default;

void SpotFilterProxyModel::setSourceFilter(bool sota, bool pota, bool wwff, bool wwbota,
                                           bool bota, bool dx, bool gma)
{
    sourceEnabled = {sota, pota, wwff, wwbota, bota, dx, gma};
    refilter();
}

void SpotFilterProxyModel::setStatusFilter(int mode)
{
    statusMode = mode;
    refilter();
}

void SpotFilterProxyModel::setTextFilter(const QString &text)
{
    // Trimmed so that a text of blanks counts as no filter.
    filterText = text.trimmed();
    refilter();
}

void SpotFilterProxyModel::setModeFilter(bool ssb, bool cw, bool am, bool fm, bool other)
{
    modeEnabled = {ssb, cw, am, fm, other};
    refilter();
}

void SpotFilterProxyModel::setMaxAgeMinutes(int minutes)
{
    maxAgeMinutes = minutes;
    refilter();
}

void SpotFilterProxyModel::setBandFilter(const QSet<QString> &bandNames)
{
    bands = bandNames;
    refilter();
}

void SpotFilterProxyModel::setProgramFilter(const QSet<QString> &prefixes)
{
    programs = prefixes;
    refilter();
}

void SpotFilterProxyModel::setAssociationFilter(const QSet<QString> &prefixes)
{
    associations = prefixes;
    refilter();
}

void SpotFilterProxyModel::setClock(StationModel::Clock clock)
{
    // Takes effect with the next pass; the rows are not filtered again here.
    m_clock = std::move(clock);
    forgetPassNow();
}

void SpotFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Only the connections made below are cut. Without this, a model that was replaced could still
    // reset the cached time.
    for (const QMetaObject::Connection &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    forgetPassNow();
    if (model) {
        // Connected before the base class connects its own handlers, which filter rows inside
        // these signals: the new pass must not find the last pass's "now".
        const auto forget = [this] { forgetPassNow(); };
        m_sourceConnections = {
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this, forget),
            connect(model, &QAbstractItemModel::modelReset, this, forget),
            connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, forget),
            connect(model, &QAbstractItemModel::layoutChanged, this, forget),
            connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, forget),
            connect(model, &QAbstractItemModel::rowsInserted, this, forget),
            connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, forget),
            connect(model, &QAbstractItemModel::rowsMoved, this, forget),
            connect(model, &QAbstractItemModel::dataChanged, this, forget),
        };
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void SpotFilterProxyModel::forgetPassNow()
{
    m_passNowRead = false;
}

void SpotFilterProxyModel::refilter()
{
    // Must come first, because invalidateFilter runs the filter before it returns and would
    // otherwise use the old time.
    forgetPassNow();
    invalidateFilter();
}

// Reads the clock at the first row that needs it and reuses the value for the rest of the pass, so
// rows of the same age get the same answer.
qint64 SpotFilterProxyModel::passNowMsecs(const StationModel &model) const
{
    if (!m_passNowRead) {
        QDateTime now = m_clock ? m_clock() : QDateTime();
        // Covers both an unset clock and one that returns an invalid time.
        if (!now.isValid())
            now = model.currentUtc();
        m_passNowMsecs = now.toMSecsSinceEpoch();
        m_passNowRead = true;
    }
    return m_passNowMsecs;
}

bool SpotFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    const auto *model = qobject_cast<const StationModel *>(sourceModel());
    if (!model)
        return true;
    const StationSpot &s = model->spotRef(sourceRow);

    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    if (!(s.freqKhz > 0.0))
        return false;
    if (s.comments.contains(QLatin1String("qrt"), Qt::CaseInsensitive))
        return false;

    // A limit of 0 or less turns the age check off, and a spot without a valid time never ages
    // out.
    if (maxAgeMinutes > 0 && s.spotTime.isValid()) {
        // Whole seconds as QDateTime::secsTo counts them, truncated toward zero. In 64 bits:
        // a limit of many minutes must not wrap into a negative one.
        const qint64 ageSecs = (passNowMsecs(*model) - s.spotTime.toMSecsSinceEpoch()) / 1000;
        // The limit itself is still inside: at 30 minutes, 1800 seconds stays and 1801 goes. A
        // spot time ahead of the clock gives a negative age and stays.
        if (ageSecs > qint64(maxAgeMinutes) * kSecsPerMinute)
            return false;
    }

    // The range check protects the index; a source outside the table cannot be switched off and
    // passes.
    if (s.source >= 0 && s.source < kSourceCount && !sourceEnabled[size_t(s.source)])
        return false;

    // Active hides two statuses, while any other mode from 0 up must equal the spot's status. A
    // negative mode other than Active lets every status through.
    if (statusMode == StatusFilterMode::Active) {
        if (s.status == SpotStatus::Contacted || s.status == SpotStatus::NotHeard)
            return false;
    } else if (statusMode >= 0 && s.status != statusMode) {
        return false;
    }

    // With all five switches off the mode check is skipped, so the view shows every mode instead
    // of none.
    bool anyMode = false;
    for (bool on : modeEnabled)
        anyMode = anyMode || on;
    // The switches are stored as ssb, cw, am, fm, other, matching the ModeClass values 0 to 4.
    if (anyMode && !modeEnabled[size_t(ModeClass::classify(s.mode))])
        return false;

    // An empty set means no band filter. Once a band is chosen, a frequency outside every chosen
    // band is hidden, including one that lies in no band at all.
    if (!bands.isEmpty()) {
        bool inBand = false;
        for (const BandRange &band : bandTable()) {
            if (bands.contains(band.name) && band.contains(s.freqKhz)) {
                inBand = true;
                break;
            }
        }
        if (!inBand)
            return false;
    }

    // Applies to POTA rows alone, as the association test below does to SOTA rows; other sources
    // pass both.
    if (s.source == SpotSource::POTA && !programs.isEmpty()
        && !programs.contains(prefixBefore(s.reference, QLatin1Char('-'))))
        return false;
    if (s.source == SpotSource::SOTA && !associations.isEmpty()
        && !associations.contains(prefixBefore(s.reference, QLatin1Char('/'))))
        return false;

    if (!filterText.isEmpty()
        && !s.callsign.contains(filterText, Qt::CaseInsensitive)
        && !s.reference.contains(filterText, Qt::CaseInsensitive)
        && !s.referenceName.contains(filterText, Qt::CaseInsensitive))
        return false;

    return true;
}

bool SpotFilterProxyModel::lessThan(const QModelIndex &sourceLeft,
                                    const QModelIndex &sourceRight) const
{
    const auto *model = qobject_cast<const StationModel *>(sourceModel());
    if (!model || sortRole() != Qt::UserRole || sourceLeft.column() != sourceRight.column())
        return QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
    const StationSpot &a = model->spotRef(sourceLeft.row());
    const StationSpot &b = model->spotRef(sourceRight.row());
    // The same comparisons that the base class makes of the model's sort keys.
    auto textLess = [this](const QString &x, const QString &y) {
        // Follows the proxy's own locale and case settings, so changing them still affects this
        // path.
        return isSortLocaleAware() ? x.localeAwareCompare(y) < 0
                                   : x.compare(y, sortCaseSensitivity()) < 0;
    };
    switch (sourceLeft.column()) {
    case StationModel::ColSource:
        return a.source < b.source;
    case StationModel::ColCallsign:
        return textLess(a.callsign, b.callsign);
    case StationModel::ColReference:
        return textLess(a.reference, b.reference);
    case StationModel::ColReferenceName:
        return textLess(a.referenceName, b.referenceName);
    case StationModel::ColFrequency:
        // A plain comparison is enough, since filterAcceptsRow has already kept NaN out of the
        // rows being sorted.
        return a.freqKhz < b.freqKhz;
    case StationModel::ColMode:
        return textLess(a.mode, b.mode);
    case StationModel::ColAge:
        // Looked up by source row, not through the spot; ascending order puts the smaller time,
        // the older spot, first.
        return model->spotTimeSecs(sourceLeft.row()) < model->spotTimeSecs(sourceRight.row());
    case StationModel::ColStatus:
        return a.status < b.status;
    default:
        return QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
    }
}
