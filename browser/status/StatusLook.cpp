/*
 * Supplies the shared texts, colours and fonts of the status sheets and first-run screens as
 * static helpers. label and button combine them into widgets whose object names equal their text
 * keys.
 */
#include "browser/status/StatusLook.h"

#include "platform/StringTable.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace browser {

QString StatusLook::text(const QString &key)
{
    // The key is passed as the fallback, so an entry missing from the table shows as its key.
    return platform::StringTable::text(QStringLiteral("UI"), key, key);
}

QPalette StatusLook::palette(GFAppWindow::Appearance appearance)
{
    const bool dark = appearance == GFAppWindow::Appearance::VibrantDark;
    QPalette palette;
    const QColor window = dark ? QColor(44, 44, 46) : QColor(238, 238, 238);
    const QColor text = dark ? QColor(222, 222, 226) : QColor(34, 34, 34);
    const QColor base = dark ? QColor(30, 30, 32) : Qt::white;
    const QColor button = dark ? QColor(70, 70, 74) : QColor(250, 250, 250);
    // The highlight is shared by the light and the dark look.
    const QColor highlight(73, 157, 227);
    // Active and Inactive get the same colours, so a sheet looks the same whether or not its
    // window has focus; only Disabled differs below.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase,
                         dark ? QColor(38, 38, 40) : QColor(246, 246, 246));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Light, dark ? QColor(90, 90, 94) : Qt::white);
        palette.setColor(group, QPalette::Midlight,
                         dark ? QColor(80, 80, 84) : QColor(226, 226, 226));
        palette.setColor(group, QPalette::Mid, dark ? QColor(58, 58, 62) : QColor(190, 190, 190));
        palette.setColor(group, QPalette::Dark, dark ? QColor(24, 24, 26) : QColor(160, 160, 160));
        palette.setColor(group, QPalette::Shadow, dark ? Qt::black : QColor(120, 120, 120));
        // Placeholder text uses the same softer colour that secondaryTextColor gives explanatory
        // text.
        palette.setColor(group, QPalette::PlaceholderText, secondaryTextColor(appearance));
        palette.setColor(group, QPalette::Link,
                         dark ? QColor(110, 180, 240) : QColor(20, 110, 200));
        palette.setColor(group, QPalette::ToolTipBase,
                         dark ? QColor(60, 60, 64) : QColor(255, 255, 240));
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    // Disabled keeps the enabled window and field backgrounds, greys the three text roles and dims
    // the button and highlight.
    const QColor disabledText = dark ? QColor(120, 120, 126) : QColor(160, 160, 160);
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Base, base);
    palette.setColor(QPalette::Disabled, QPalette::Button,
                     dark ? QColor(56, 56, 60) : QColor(240, 240, 240));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight,
                     dark ? QColor(80, 80, 86) : QColor(200, 200, 200));
    return palette;
}

QColor StatusLook::secondaryTextColor(GFAppWindow::Appearance appearance)
{
    return appearance == GFAppWindow::Appearance::VibrantDark ? QColor(160, 160, 166)
                                                              : QColor(96, 96, 96);
}

QColor StatusLook::borderColor(GFAppWindow::Appearance appearance)
{
    return appearance == GFAppWindow::Appearance::VibrantDark ? QColor(0, 0, 0, 200)
                                                              : QColor(0, 0, 0, 70);
}

namespace {

// The application's font, grown by `extraPoints` whether it was set in points or in pixels.
QFont grownFont(qreal extraPoints)
{
    QFont font = QApplication::font();
    // pointSizeF is -1 for a font sized in pixels, so only one branch applies. A pixel-sized font
    // gets the points converted at 4/3 pixels each: 4 extra points add qRound(5.33) = 5 pixels,
    // and 1 extra point adds 1. A font with neither size comes back unchanged.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + extraPoints);
    else if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + qRound(extraPoints * 4 / 3));
    return font;
}

} // namespace

QFont StatusLook::headingFont(qreal extraPoints)
{
    QFont font = grownFont(extraPoints);
    // The size comes from grownFont alone, e.g. headingFont(3) on the progress sheet and
    // headingFont(4) on the instruction sheet; only the weight is set here.
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont StatusLook::bodyFont()
{
    return grownFont(1);
}

QLabel *StatusLook::label(const QString &key, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text(key), parent);
    // The key doubles as the object name, so a label can be found by its key with findChild.
    label->setObjectName(key);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText); // a "<" in a text is a "<", not markup
    label->setWordWrap(true);
    return label;
}

QPushButton *StatusLook::button(const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(text(key), parent);
    button->setObjectName(key);
    // The minimum keeps short titles from giving narrow buttons; longer titles still widen the
    // button.
    button->setMinimumSize(96, 28);
    return button;
}

} // namespace browser
