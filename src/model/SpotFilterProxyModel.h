// Decides which StationModel rows the spot table shows (known frequency, not
// QRT, young enough, and the source, status, mode, band, programme, association
// and search filters) and sorts them by the model's sort keys. Main thread only;
// it has no failure modes: a filter value it does not know passes every row.
#pragma once

#include "model/ModeClass.h"
#include "model/StationModel.h"

#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>

#include <array>

class QTimer;

class SpotFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpotFilterProxyModel)

public:
    static constexpr int kSourceCount = 7;
    static constexpr int kRefilterIntervalMs = 60000;
    // The age limit of a proxy that no one has set; the desktop's settings name it as theirs.
    static constexpr int kDefaultMaxAgeMinutes = 30;

    explicit SpotFilterProxyModel(QObject *parent = nullptr);
    ~SpotFilterProxyModel() override;

    // Each setter stores its value and re-filters, also when nothing changed.
    void setSourceFilter(bool sota, bool pota, bool wwff, bool wwbota, bool bota, bool dx,
                         bool gma);
    void setStatusFilter(int mode);
    void setTextFilter(const QString &text);
    void setModeFilter(bool ssb, bool cw, bool am, bool fm, bool other);
    void setMaxAgeMinutes(int minutes);
    void setBandFilter(const QSet<QString> &bandNames);
    void setProgramFilter(const QSet<QString> &prefixes);
    void setAssociationFilter(const QSet<QString> &prefixes);

    // Source of "now" for the age test; without one the StationModel's clock serves.
    void setClock(StationModel::Clock clock);

    // Also listens to the model itself, ahead of the base class, to know when a filter pass
    // is about to begin (see passNowMsecs).
    void setSourceModel(QAbstractItemModel *model) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    // The order of the model's sort keys, read from the rows themselves rather than through a
    // QVariant per comparison: a merge re-sorts every row.
    bool lessThan(const QModelIndex &sourceLeft, const QModelIndex &sourceRight) const override;

private:
    // Drops the pass's "now", so that the next row tested reads the clock again.
    void forgetPassNow();
    void refilter();
    // "Now" for the age test, read from the clock at the first row of a filter pass that needs
    // it and kept for the rest of that pass: reading the clock per row cost a third of a pass
    // over a full table. Every way the base class starts a pass here (a setter, the re-filter
    // timer, the model's reset, layout change, inserted rows or changed data) forgets it first;
    // the base's own filter setters and invalidate() are not used.
    qint64 passNowMsecs(const StationModel &model) const;

    std::array<bool, kSourceCount> sourceEnabled;
    int statusMode;
    QString filterText;
    std::array<bool, ModeClass::kCount> modeEnabled;
    int maxAgeMinutes;
    QSet<QString> bands;
    QSet<QString> programs;
    QSet<QString> associations;
    QTimer *refilterTimer = nullptr;
    StationModel::Clock m_clock;
    mutable qint64 m_passNowMsecs = 0;
    mutable bool m_passNowRead = false;
    QList<QMetaObject::Connection> m_sourceConnections;
};
