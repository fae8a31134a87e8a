/*
 * Builds the whole About box in its constructor, top to bottom: resource registration, optional
 * logo, name, version text and an OK button that closes it. Nothing is updated afterwards, so the
 * box holds no state of its own, and its labels and layout belong to the dialog as their Qt
 * parent. The version text comes from a static function that depends only on its arguments and the
 * version macro, so it can be checked without opening a dialog.
 */
#include "desktop/AboutDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

// The logo lives in a static library's resources, which the linker drops unless something
// names them; outside any namespace, as Qt requires.
static void initLogoResource()
{
    Q_INIT_RESOURCE(varnel);
}

namespace {

// Leaves exactly the logo's room: kLogoWidth of 460 plus a margin of 20 on each side makes 500, so
// change the three together.
constexpr int kMinimumWidth = 500;
constexpr int kSpacing = 12;
constexpr int kMargin = 20;
constexpr int kNamePointSize = 22;

} // namespace

AboutDialog::AboutDialog(QWidget *parent, const QString &logoPath)
    : QDialog(parent)
{
    // Must run before the pixmap is loaded: the default path ":/logo.jpg" is a resource path, and
    // an unregistered resource would just give a null pixmap and a box without its logo.
    // Registering again for each new dialog does no harm.
    initLogoResource();
    setWindowTitle(QStringLiteral("About Varnel"));
    setMinimumWidth(kMinimumWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(kSpacing);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

    const QPixmap logo(logoPath);
    if (!logo.isNull()) {
        auto *logoLabel = new QLabel(this);
        logoLabel->setObjectName(QStringLiteral("aboutLogo"));
        // The height follows the width, so a 920 by 400 image becomes 460 by 200. A narrower image
        // is enlarged to the same width.
        logoLabel->setPixmap(logo.scaledToWidth(kLogoWidth, Qt::SmoothTransformation));
        logoLabel->setAlignment(Qt::AlignCenter);
        layout->addWidget(logoLabel);
    }

    auto *name = new QLabel(QStringLiteral("Varnel"), this);
    name->setObjectName(QStringLiteral("aboutName"));
    QFont nameFont = name->font();
    nameFont.setPointSize(kNamePointSize);
    nameFont.setWeight(QFont::Bold);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    // A widget's own style sheet outranks the application's, whose plain QLabel rule would
    // otherwise colour the name like ordinary text. The font set above survives because that rule
    // sets no font; a font property added there would override it.
    name->setStyleSheet(QStringLiteral("color: #c9a84c;"));
    layout->addWidget(name);

    // __DATE__ is fixed when this source file is compiled, so an incremental build that leaves
    // this file alone keeps the earlier day.
    auto *version = new QLabel(versionText(QStringLiteral(__DATE__), qint64(VARNEL_BUILD_TIME)),
                               this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setTextFormat(Qt::RichText);
    version->setAlignment(Qt::AlignCenter);
    version->setWordWrap(true);
    layout->addWidget(version);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

AboutDialog::~AboutDialog() = default;

QString AboutDialog::versionText(const QString &buildDate, qint64 releaseTimeSecs)
{
    // The quotes in the format make UTC literal text, and seconds are cut off: 90061 gives
    // "1970-01-02 01:01 UTC".
    const QString release = QDateTime::fromSecsSinceEpoch(releaseTimeSecs, Qt::UTC)
                                .toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
    // VARNEL_VERSION has to be a string literal, since it is joined to its neighbours at compile
    // time. Both values go in through one arg() call, so a "%2" inside the first would not be
    // replaced by the second. They are inserted as markup without escaping.
    return QStringLiteral("<p style='text-align:center;'>Version " VARNEL_VERSION
                          "<br>Built: %1<br>Release: %2</p>")
        .arg(buildDate, release);
}
