// The feed table both front ends walk: each programme once, with the keys the settings file
// and the API use, a factory that makes that programme's fetcher, and the two orders the
// front ends rely on.
#include "sources/BotaSpotFetcher.h"
#include "sources/GmaSpotFetcher.h"
#include "sources/PotaSpotFetcher.h"
#include "sources/ProgrammeFeed.h"
#include "sources/SotaSpotFetcher.h"
#include "sources/SpotFetcher.h"
#include "sources/WwbotaSpotFetcher.h"
#include "sources/WwffSpotFetcher.h"
#include "support/LocalFeed.h"

#include <QTest>

#include <algorithm>

class TestProgrammeFeed : public QObject
{
    Q_OBJECT

private slots:
    void entry_data();
    void entry();
    void orders();
    void fetcherSet();
};

void TestProgrammeFeed::entry_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("settingsKey");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("fetcherClass");
    // Empty for BOTA, which has no feed.
    QTest::addColumn<QByteArray>("fixture");

    QTest::newRow("POTA") << int(SpotSource::POTA) << "pota" << "pota"
                          << "PotaSpotFetcher" << QByteArray("pota_spots.json");
    QTest::newRow("SOTA") << int(SpotSource::SOTA) << "sota" << "sota"
                          << "SotaSpotFetcher" << QByteArray("sota_spots.json");
    QTest::newRow("WWFF") << int(SpotSource::WWFF) << "wwff" << "wwff"
                          << "WwffSpotFetcher" << QByteArray("wwff_spots.json");
    QTest::newRow("WWBOTA") << int(SpotSource::WWBOTA) << "wwbota" << "wwbota"
                            << "WwbotaSpotFetcher" << QByteArray("wwbota_spots.json");
    QTest::newRow("BOTA") << int(SpotSource::BOTA) << "bota" << "bota"
                          << "BotaSpotFetcher" << QByteArray();
    QTest::newRow("GMA") << int(SpotSource::GMA) << "gma" << "gma"
                         << "GmaSpotFetcher" << QByteArray("gma_spots.json");
}

void TestProgrammeFeed::entry()
{
    QFETCH(int, source);
    QFETCH(QString, settingsKey);
    QFETCH(QString, apiKey);
    QFETCH(QString, fetcherClass);
    QFETCH(QByteArray, fixture);

    const ProgrammeFeed *found = nullptr;
    int entries = 0;
    for (const ProgrammeFeed &feed : ProgrammeFeed::all()) {
        if (feed.source == source) {
            found = &feed;
            ++entries;
        }
    }
    QCOMPARE(entries, 1);
    QCOMPARE(QString::fromLatin1(found->settingsKey), settingsKey);
    QCOMPARE(QString::fromLatin1(found->apiKey), apiKey);

    QObject owner;
    SpotFetcher *fetcher = found->create(&owner);
    QVERIFY(fetcher);
    QCOMPARE(fetcher->parent(), &owner);
    QCOMPARE(QString::fromLatin1(fetcher->metaObject()->className()), fetcherClass);

    // The fetcher reads its own programme's body and gives spots of its own source.
    if (fixture.isEmpty())
        return;
    QSignalSpy errors(fetcher, &SpotFetcher::fetchError);
    const QList<StationSpot> spots = fetcher->parseResponse(readFeedFixture(fixture.constData()));
    QCOMPARE(errors.count(), 0);
    QVERIFY(!spots.isEmpty());
    for (const StationSpot &spot : spots)
        QCOMPARE(spot.source, source);
}

void TestProgrammeFeed::orders()
{
    const auto sources = [](const std::array<ProgrammeFeed, ProgrammeFeed::kCount> &feeds) {
        QList<int> list;
        for (const ProgrammeFeed &feed : feeds)
            list.append(feed.source);
        return list;
    };
    // The front ends create, connect and start the feeds in this order.
    QCOMPARE(sources(ProgrammeFeed::all()),
             (QList<int>{SpotSource::POTA, SpotSource::SOTA, SpotSource::WWFF, SpotSource::WWBOTA,
                         SpotSource::BOTA, SpotSource::GMA}));
    // The desktop's source buttons and filter handlers go in this one.
    QCOMPARE(sources(ProgrammeFeed::inSourceOrder()),
             (QList<int>{SpotSource::SOTA, SpotSource::POTA, SpotSource::WWFF, SpotSource::WWBOTA,
                         SpotSource::BOTA, SpotSource::GMA}));
    for (std::size_t i = 0; i < ProgrammeFeed::kCount; ++i) {
        const ProgrammeFeed &sorted = ProgrammeFeed::inSourceOrder()[i];
        const auto same = std::find_if(ProgrammeFeed::all().begin(), ProgrammeFeed::all().end(),
                                       [&](const ProgrammeFeed &f) { return f.source == sorted.source; });
        QVERIFY(same != ProgrammeFeed::all().end());
        QCOMPARE(QString::fromLatin1(sorted.settingsKey), QString::fromLatin1(same->settingsKey));
        QCOMPARE(QString::fromLatin1(sorted.apiKey), QString::fromLatin1(same->apiKey));
        QVERIFY(sorted.create == same->create);
    }
}

void TestProgrammeFeed::fetcherSet()
{
    // Each member holds its own programme's fetcher, made as a child in the table's order, and
    // the look-up by source gives back exactly that member.
    QObject owner;
    ProgrammeFetchers fetchers;
    fetchers.createProgrammeFetchers(&owner);
    const QList<SpotFetcher *> members{fetchers.potaFetcher,   fetchers.sotaFetcher,
                                       fetchers.wwffFetcher,   fetchers.wwbotaFetcher,
                                       fetchers.botaFetcher,   fetchers.gmaFetcher};
    QList<SpotFetcher *> children;
    for (QObject *child : owner.children())
        children.append(qobject_cast<SpotFetcher *>(child));
    QCOMPARE(children, members);
    for (std::size_t i = 0; i < ProgrammeFeed::kCount; ++i) {
        const ProgrammeFeed &feed = ProgrammeFeed::all()[i];
        QCOMPARE(fetchers.programmeFetcher(feed.source), members.at(int(i)));
    }
    QCOMPARE(fetchers.programmeFetcher(SpotSource::DX), nullptr);
    QCOMPARE(fetchers.programmeFetcher(SpotSource::Unknown), nullptr);
    QCOMPARE(fetchers.programmeFetcher(-1), nullptr);
}

QTEST_GUILESS_MAIN(TestProgrammeFeed)
#include "tst_programmefeed.moc"
