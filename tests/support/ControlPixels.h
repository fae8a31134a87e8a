// Reads a styled control's grab for the parts that show its state: a check box's indicator and
// the arrows of spin boxes and combo boxes, located as the control's own style lays them out.
// For style-sheet tests on the main thread (offscreen).
#pragma once

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

// Differences in brightness below this (of 255) are too faint to read on the dark theme.
constexpr int kClearContrast = 60;

// The control as its window shows it, over the backgrounds of the widgets behind it.
inline QImage grabInPlace(QWidget *control)
{
    QWidget *window = control->window();
    return window->grab(QRect(control->mapTo(window, QPoint(0, 0)), control->size())).toImage();
}

inline int brightness(QRgb rgb)
{
    return (299 * qRed(rgb) + 587 * qGreen(rgb) + 114 * qBlue(rgb)) / 1000;
}

// The colour most of rect shows: what an indicator or arrow is drawn on.
inline QRgb commonColour(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb common = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    return common;
}

// How many pixels of rect differ clearly in brightness from background.
inline int pixelsStandingOut(const QImage &image, const QRect &rect, QRgb background)
{
    const int base = brightness(background);
    int count = 0;
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += qAbs(brightness(image.pixel(x, y)) - base) >= kClearContrast;
    }
    return count;
}

inline QRect checkIndicatorRect(const QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
}

inline QRect spinButtonRect(const QAbstractSpinBox *spin, QStyle::SubControl button)
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.frame = spin->hasFrame();
    option.buttonSymbols = spin->buttonSymbols();
    option.subControls = QStyle::SC_All;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &option, button, spin);
}

inline QRect comboArrowRect(const QComboBox *combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                          QStyle::SC_ComboBoxArrow, combo);
}
