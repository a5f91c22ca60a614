/*
 * Runs the panel shown when the photo stream is empty: a drawn picture, a title, a text naming the
 * photo folder, and two buttons. "Choose folder" only emits a signal. "Learn more" emits a signal
 * and also opens a page from the bundle through the workspace, when one exists. The palette, the
 * picture and the text are rebuilt from the stored appearance and folder whenever either changes.
 * The view is held by a QPointer, so methods that touch widgets do nothing once another parent has
 * deleted it.
 */
#include "browser/status/EmptyPhotostreamViewController.h"

#include "browser/status/StatusLook.h"
#include "platform/BundleLocations.h"
#include "platform/FileUri.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace browser {

namespace {

constexpr int pictureSide = 72;

// Two photos lying on each other, the upper one showing hills under a sun.
QPixmap emptyPicture(const QColor &color, qreal scale)
{
    // The pixmap is sized in device pixels while the painter is scaled, so all drawing uses
    // 72-unit logical coordinates. setDevicePixelRatio at the end makes it display at 72 logical
    // pixels. Example: scale 2 gives a 144 × 144 pixmap.
    QPixmap pixmap(QSize(pictureSide, pictureSide) * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The photo underneath, turned a little.
    painter.save();
    // The back photo is rotated about (36, 36), the picture's centre.
    painter.translate(36, 36);
    painter.rotate(-9);
    painter.drawRoundedRect(QRectF(-26, -21, 48, 38), 4, 4);
    painter.restore();
    // The photo on top, its face cut out of the one beneath.
    const QRectF front(16, 22, 48, 38);
    painter.save();
    // Clear mode erases the back photo's outline where the front one lies, 2 units beyond its
    // edge, leaving a gap between the two outlines.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(front.adjusted(-2, -2, 2, 2), 5, 5);
    painter.restore();
    painter.drawRoundedRect(front, 4, 4);
    QPainterPath hills;
    // With front = (16, 22, 48, 38), the hills run (21, 54) → (34, 40) → (43, 49) → (49, 43) →
    // (59, 54); the sun sits at (53, 32).
    hills.moveTo(front.left() + 5, front.bottom() - 6);
    hills.lineTo(front.left() + 18, front.top() + 18);
    hills.lineTo(front.left() + 27, front.top() + 27);
    hills.lineTo(front.left() + 33, front.top() + 21);
    hills.lineTo(front.right() - 5, front.bottom() - 6);
    painter.drawPath(hills);
    painter.drawEllipse(QPointF(front.right() - 11, front.top() + 10), 3.5, 3.5);
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

// The path as a person reads it: the home folder as "~", and a chance to break the line after
// each "/" so a long path wraps instead of running out of the panel.
QString readablePathHtml(const QString &path)
{
    QString shown = QDir::cleanPath(path);
    const QString home = QDir::homePath();
    // Example: with home /home/me, "/home/me" gives "~" and "/home/me/Pictures" gives
    // "~/Pictures". The trailing '/' in the test keeps "/home/me2" unchanged. A home of "/" is
    // excluded, or every absolute path would start with "~".
    if (shown == home)
        shown = QStringLiteral("~");
    else if (home != QStringLiteral("/") && shown.startsWith(home + QLatin1Char('/')))
        shown = QLatin1Char('~') + shown.mid(home.size());
    // The path is escaped before the U+200B zero-width spaces are added, so only characters of the
    // path itself are escaped.
    QString html = shown.toHtmlEscaped();
    html.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    return html;
}

} // namespace

EmptyPhotostreamViewController::EmptyPhotostreamViewController(const platform::Workspace &workspace,
                                                               QWidget *parent)
    : m_workspace(workspace)
    , m_view(new QWidget(parent))
{
    m_view->setObjectName(QStringLiteral("EmptyPhotostreamView"));

    m_picture = new QLabel(m_view);
    m_picture->setAlignment(Qt::AlignCenter);
    m_title = StatusLook::label(QStringLiteral("emptyTitle"), StatusLook::headingFont(7), m_view);
    m_title->setAlignment(Qt::AlignCenter);
    m_text = StatusLook::label(QStringLiteral("emptyText"), StatusLook::bodyFont(), m_view);
    // Rich text so the span that updateText puts around the folder is rendered, not shown as
    // markup.
    m_text->setTextFormat(Qt::RichText); // the folder stands out from the words around it
    m_text->setAlignment(Qt::AlignCenter);
    m_learnMore = StatusLook::button(QStringLiteral("emptyLearnMore"), m_view);
    m_learnMore->setMinimumWidth(120);
    connect(m_learnMore, &QPushButton::clicked, this, &EmptyPhotostreamViewController::learnMore);
    m_chooseFolder = StatusLook::button(QStringLiteral("emptyChooseFolder"), m_view);
    m_chooseFolder->setMinimumWidth(120);
    m_chooseFolder->setDefault(true);
    connect(m_chooseFolder, &QPushButton::clicked, this,
            &EmptyPhotostreamViewController::chooseFolderRequested);

    // A column of readable width in the middle of the area, a little above its centre.
    auto *content = new QWidget(m_view);
    content->setMaximumWidth(540);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_picture);
    column->addSpacing(4);
    column->addWidget(m_title);
    column->addWidget(m_text);
    column->addSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(m_chooseFolder);
    buttons->addWidget(m_learnMore);
    buttons->addStretch();
    column->addLayout(buttons);
    auto *layout = new QGridLayout(m_view);
    layout->setContentsMargins(24, 24, 24, 24);
    // The stretches 2 and 3 on the empty rows put two fifths of the spare height above the column
    // and three fifths below.
    layout->setRowStretch(0, 2);
    layout->setRowStretch(2, 3);
    layout->addWidget(content, 1, 0);

    const QString bundle = platform::BundleLocations::bundlePath();
    const QString page = learnMorePageInBundle(bundle);
    // When no bundle path or no such file exists, the page is empty and the "Learn more" button is
    // hidden.
    setLearnMorePage(QFileInfo::exists(page) ? page : QString());
    // Applies the default appearance once, painting the palettes and the picture, which nothing
    // else does at construction.
    setAppearance(m_appearance);
    updateText();
}

EmptyPhotostreamViewController::~EmptyPhotostreamViewController()
{
    // A view without a parent is ours; one with a parent is its parent's.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

QWidget *EmptyPhotostreamViewController::view() const
{
    return m_view;
}

void EmptyPhotostreamViewController::setPhotoFolderPath(const QString &path)
{
    m_folder = path;
    updateText();
}

void EmptyPhotostreamViewController::setLearnMorePage(const QString &filePath)
{
    m_page = filePath;
    // The button belongs to the view, so it is touched only while the view exists.
    if (m_view)
        m_learnMore->setVisible(!m_page.isEmpty());
}

QString EmptyPhotostreamViewController::learnMorePageInBundle(const QString &bundlePath)
{
    // An empty bundle path yields an empty page, never a root-relative "/Contents/..." path.
    if (bundlePath.isEmpty())
        return {};
    return bundlePath + QStringLiteral("/Contents/Resources/LearnMore.html");
}

void EmptyPhotostreamViewController::setAppearance(GFAppWindow::Appearance appearance)
{
    m_appearance = appearance;
    if (!m_view)
        return;
    const QPalette palette = StatusLook::palette(appearance);
    m_view->setPalette(palette);
    QPalette secondary = palette;
    secondary.setColor(QPalette::WindowText, StatusLook::secondaryTextColor(appearance));
    m_text->setPalette(secondary);
    m_picture->setPixmap(emptyPicture(StatusLook::secondaryTextColor(appearance),
                                      std::max<qreal>(2, m_view->devicePixelRatioF())));
    updateText();
}

void EmptyPhotostreamViewController::learnMore()
{
    // The signal fires even when there is no page to open.
    emit learnMoreRequested();
    if (m_page.isEmpty())
        return;
    m_workspace.openURL(QString::fromLatin1(platform::FileUri::encodedUriForPath(m_page)));
}

void EmptyPhotostreamViewController::updateText()
{
    if (!m_view)
        return;
    // The text is a plain format; only the folder's name is set apart, in the heading's colour.
    QString html = StatusLook::text(QStringLiteral("emptyText")).toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    const QString folder =
        QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>")
            .arg(StatusLook::palette(m_appearance).color(QPalette::WindowText).name(),
                 readablePathHtml(m_folder));
    m_text->setText(html.arg(folder));
}

} // namespace browser
