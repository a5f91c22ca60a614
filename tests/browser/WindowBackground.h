#pragma once

#include <QWidget>

// A stand-in for the main window's background in pictures of the browser: a fine grain on light
// grey, or black in the dark look.
class WindowBackground : public QWidget
{
public:
    bool dark = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};
