#pragma once

#include "browser/window/GFAppWindow.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace browser {

// What the status and first-run screens share: their texts from the "UI" table and their colours
// and fonts in the window's light and dark look. Main thread only.
class StatusLook
{
public:
    // The text of `key` in the "UI" table; the key itself when the table lacks it.
    static QString text(const QString &key);

    // The colours of a sheet or dialog in the given look (window, text, buttons, fields, the
    // highlight of ticks, default buttons and progress).
    static QPalette palette(GFAppWindow::Appearance appearance);
    // Text that explains rather than heads: a softer colour than the palette's window text.
    static QColor secondaryTextColor(GFAppWindow::Appearance appearance);
    // The thin line around a sheet.
    static QColor borderColor(GFAppWindow::Appearance appearance);

    // A heading, `extraPoints` above the application's font size, in bold.
    static QFont headingFont(qreal extraPoints);
    // Running text, one point above the application's font size so it reads easily.
    static QFont bodyFont();

    // A word-wrapped label of plain text showing the text of `key`, named after the key.
    static QLabel *label(const QString &key, const QFont &font, QWidget *parent);
    // A push button titled with the text of `key`, named after the key, of a comfortable size.
    static QPushButton *button(const QString &key, QWidget *parent);
};

} // namespace browser
