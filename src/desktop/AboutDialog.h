// The About box: the logo, the program's name, its version, the day it was compiled and the
// build's release time. Shows, changes nothing. Main thread.
#pragma once

#include <QDialog>
#include <QString>

class AboutDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutDialog)

public:
    static constexpr int kLogoWidth = 460;

    // Without an image at logoPath the box starts with the name.
    explicit AboutDialog(QWidget *parent = nullptr,
                         const QString &logoPath = QStringLiteral(":/logo.jpg"));
    ~AboutDialog() override;

    // The version label's rich text; the release time in UTC whatever the local zone.
    static QString versionText(const QString &buildDate, qint64 releaseTimeSecs);
};
