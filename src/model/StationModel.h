// The merged table of spots a front end shows: merge, ageing, de-duplication,
// same-activation grouping, the ten display columns and the operator's marks.
// Lives on the main thread; it never fails, bad records (no time, unknown
// frequency) are dropped or shown as unknown rather than reported.
#pragma once

#include "model/StationSpot.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <vector>

class QTimer;

class StationModel : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StationModel)

public slots:
    void clear();

public:
    // Source of "now" for the 3-hour cut-off and the Age column; tests replace it.
    using Clock = std::function<QDateTime()>;

    enum Column : int {
        ColSource = 0,
        ColCallsign = 1,
        ColReference = 2,
        ColReferenceName = 3,
        ColFrequency = 4,
        ColMode = 5,
        ColAge = 6,
        ColStatus = 7,
        ColDistance = 8,
        ColBearing = 9,
    };
    static constexpr int kColumnCount = 10;
    static constexpr qint64 kMaxSpotAgeSecs = 10800;

    explicit StationModel(QObject *parent = nullptr);
    ~StationModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setClock(Clock clock);
    QDateTime currentUtc() const;

    // Merge and row access.
    void mergeSpots(const QList<StationSpot> &batch);
    // The DX spots as if each were handed to mergeSpots alone, in their order, with one
    // rebuild and one reset for all of them: a cluster's burst costs one merge.
    void mergeDxSpotsInOrder(const QList<StationSpot> &dxSpots);
    StationSpot spotAt(int row) const;
    // The row itself, valid until the rows next change; a default record out of range.
    const StationSpot &spotRef(int row) const;
    // First row whose spot key is exactly `key`, or -1.
    int rowOfKey(const QString &key) const;
    // Rows of one source, counted by the merge.
    int rowCountOfSource(int source) const;
    // A reader's text made from a row (the API's JSON), kept with the row until the row
    // changes; empty when none is kept.
    QByteArray rowText(int row) const;
    void keepRowText(int row, const QByteArray &text) const;
    QList<StationSpot> findCoActivators(const QString &reference, const QDateTime &spotTime,
                                        const QString &callsign, double freqKhz) const;
    QStringList keysInGroup(int groupId) const;
    static void sortNewestFirst(QList<StationSpot> &spots);
    static void assignGroups(QList<StationSpot> &spots);

    // Marks, positions and watch lists.
    void setStatusByKey(const QString &key, int status);
    // setStatusByKey for every entry in one pass over the rows; only rows whose status
    // changes are reported.
    void setStatusesByKey(const QHash<QString, int> &statusByKey);
    // Both give back the keys of the rows they marked.
    QStringList setStatusForStation(const QString &callsign, int status, double freqKhz);
    QStringList setGroupStatus(int groupId, int status);
    void setHighlightGroup(int groupId);
    void setReferenceLocation(const QString &reference, double lat, double lon);
    // setReferenceLocation for every entry in one pass over the rows.
    struct Position {
        double lat = 0.0;
        double lon = 0.0;
    };
    void setReferenceLocations(const QHash<QString, Position> &positions);
    void setHomeLocation(double lat, double lon);
    void clearHomeLocation();
    void setWatchedCallsigns(const QStringList &callsigns);
    void setWatchedReferences(const QStringList &references);

    // Prefix lists offered by the Programs dialog.
    QStringList sotaAssociations() const;
    QStringList potaPrograms() const;

    // Texts.
    static QString sourceName(int source);
    static QString statusName(int status);
    static QString formatFrequency(double khz);
    static QString formatAge(const QDateTime &spotTime);
    static QString formatAge(const QDateTime &spotTime, const QDateTime &now);

    // Maidenhead locator and great-circle geodesy; distances in statute miles.
    static bool gridToLatLon(const QString &grid, double &lat, double &lon);
    static double distanceMiles(double lat1, double lon1, double lat2, double lon2);
    static double bearingDegrees(double lat1, double lon1, double lat2, double lon2);

private slots:
    void refreshAgeColumn();

private:
    void emitRowChanged(int row, int firstColumn, int lastColumn, const QList<int> &roles = {});
    void emitAllRowsChanged(int firstColumn, int lastColumn, const QList<int> &roles = {});

    // A row's callsign and reference lower-cased once, when it enters: the watch-list colour
    // is looked up on every paint, and a lower-casing there would run as often.
    // The key and the kept reader's text ride along for the same reason.
    struct RowFold {
        QString callsign;
        QString reference;
        QString key;
        mutable QByteArray text;
    };
    static RowFold foldOf(const StationSpot &spot);
    // The merge itself; `presetStatus`, when given, holds each batch spot's status already
    // carried (-1: its own), and replaces the carrying from the current rows.
    void mergeBatch(const QList<StationSpot> &batch, const std::vector<int> *presetStatus);
    void takeNewRows(QList<StationSpot> rows, QList<RowFold> folds);
    void rowChanged(int row);

    QList<StationSpot> spots;
    QList<RowFold> m_folds;   // parallel to spots
    QList<int> m_sourceRows;   // rows per source, Unknown included
    mutable QHash<QString, int> m_rowByKey;   // built at the first look-up after a change
    mutable bool m_rowByKeyBuilt = false;
    mutable bool m_keyLookedUp = false;
    QTimer *ageTimer = nullptr;
    bool hasHome = false;
    double homeLat = 0.0;
    double homeLon = 0.0;
    int highlightGroup = 0;
    QSet<QString> watchedCallsigns;
    QSet<QString> watchedReferences;
    Clock m_clock;
};
