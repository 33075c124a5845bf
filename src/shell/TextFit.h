#pragma once
// Texts in frames of fixed size. The panels' sizes were laid out for a narrow face; with the
// fonts a Linux desktop has, a text that would be cut is set a little smaller instead. The
// window's style sheet sets the fonts, so the smaller size goes in as a style sheet too.
#include <QFont>
#include <QList>
#include <QRect>
#include <functional>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QWidget;

namespace shell {

// The smallest size a text is stepped down to.
inline constexpr qreal kSmallestPointSize = 6;

// Steps the font of `widgets` down in half points until `fits` holds (or the smallest size is
// reached) and gives it to each of them; returns the font they end with.
QFont StepFontDown(const QList<QWidget*>& widgets, const std::function<bool(const QFont&)>& fits);

// One line of `widget`'s `text` within `width` pixels.
QFont FitOneLine(QWidget* widget, const QString& text, int width);

// Where the style puts a group box's title, padding included.
QRect TitleRect(const QGroupBox* box);
// A group box's title within its frame.
QFont FitTitle(QGroupBox* box);

// Buttons whose texts share `width` pixels each: one size for all of them.
QFont FitButtons(const QList<QAbstractButton*>& buttons, int width);

// Word-wrapped paragraphs stacked in a frame, clear of its border and title, with a gap between
// them; the font steps down until all of them fit.
void LayOutParagraphs(QGroupBox* frame, const QList<QLabel*>& labels);

}  // namespace shell
