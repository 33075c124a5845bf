/*
 * Shrinks fonts until texts fit their fixed room. StepFontDown holds the loop, and the other
 * functions work out the room and hand it a test for a candidate font. The size chosen reaches the
 * widgets as a style sheet rule, and the font is returned so that LayOutParagraphs can place its
 * labels with the same measurements.
 */
#include "shell/TextFit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace shell {

namespace {

constexpr const char* kBaseSheet = "rkBaseStyleSheet";

// The size as a rule for the widget's own class, so that a group box's size does not reach the
// buttons inside it; whatever sheet the widget had is kept.
void setPointSize(QWidget* w, qreal points) {
  // The widget's own sheet is saved once, before the first size rule. A later call builds on that
  // copy, so it replaces the earlier rule instead of piling up another.
  if (!w->property(kBaseSheet).isValid()) w->setProperty(kBaseSheet, w->styleSheet());
  w->setStyleSheet(w->property(kBaseSheet).toString() +
                   QString(" .%1 { font-size: %2pt; }")
                       .arg(QLatin1String(w->metaObject()->className()))
                       .arg(points));
}

}  // namespace

QFont StepFontDown(const QList<QWidget*>& widgets, const std::function<bool(const QFont&)>& fits) {
  if (widgets.isEmpty()) return QFont();
  // Polishing applies the style sheet, so font() below gives the size really in use.
  for (QWidget* w : widgets) w->ensurePolished();
  // The first widget's font stands for all of them. After an earlier step down this is the smaller
  // font, so a repeated call never makes the text grow back.
  const QFont start = widgets.first()->font();
  QFont font = start;
  // The test comes before each step: from 9 points, when 8 fits, it tries 9, 8.5 and 8. At the
  // smallest size the loop ends even if the text is still too wide. A font set in pixels reports
  // -1 points and is not stepped.
  while (!fits(font) && font.pointSizeF() > kSmallestPointSize)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  if (font != start)
    for (QWidget* w : widgets) setPointSize(w, font.pointSizeF());
  return font;
}

QFont FitOneLine(QWidget* widget, const QString& text, int width) {
  return StepFontDown(
      {widget}, [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text) <= width; });
}

QRect TitleRect(const QGroupBox* box) {
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.subControls = QStyle::SC_GroupBoxLabel;
  return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
}

QFont FitTitle(QGroupBox* box) {
  box->ensurePolished();
  const QRect label = TitleRect(box);
  // What the style puts around the text: the indent before it and its padding.
  const int around = label.width() - box->fontMetrics().horizontalAdvance(box->title());
  // In a box 200 wide, a label at 10 that is 90 wide around an 80 pixel text leaves 200 - 10 - 10
  // - 2 = 178 for the text.
  const int room = box->width() - label.left() - qMax(0, around) - 2;
  return FitOneLine(box, box->title(), room);
}

QFont FitButtons(const QList<QAbstractButton*>& buttons, int width) {
  QList<QWidget*> widgets;
  QList<int> around;  // indicator and spacing beside each text
  for (QAbstractButton* b : buttons) {
    b->ensurePolished();
    widgets << b;
    // Measured once at the starting font, then held constant while the text shrinks.
    around << b->sizeHint().width() - b->fontMetrics().horizontalAdvance(b->text());
  }
  return StepFontDown(widgets, [&](const QFont& f) {
    const QFontMetrics fm(f);
    for (int i = 0; i < buttons.size(); ++i)
      if (around[i] + fm.horizontalAdvance(buttons[i]->text()) > width) return false;
    return true;
  });
}

void LayOutParagraphs(QGroupBox* frame, const QList<QLabel*>& labels) {
  if (labels.isEmpty()) return;
  frame->ensurePolished();
  const QRect area = frame->contentsRect().adjusted(4, 1, -4, -3);
  // A third of the line height, but at least 3 pixels: a height of 15 gives 5.
  auto gapOf = [](const QFont& f) { return qMax(3, QFontMetrics(f).height() / 3); };
  // The 10000 pixel height leaves only the width to limit the wrapping, so the result is the full
  // height needed.
  auto heightOf = [&](const QFont& f, const QLabel* label) {
    return QFontMetrics(f)
               .boundingRect(QRect(0, 0, area.width(), 10000), Qt::AlignLeft | Qt::TextWordWrap,
                             label->text())
               .height() +
           1;
  };
  QList<QWidget*> widgets(labels.begin(), labels.end());
  const QFont font = StepFontDown(widgets, [&](const QFont& f) {
    int total = gapOf(f) * (labels.size() - 1);
    for (const QLabel* label : labels) total += heightOf(f, label);
    return total <= area.height();
  });
  // Uses the same heights and gaps as the test above, so a stack that passed it ends inside the
  // area.
  int y = area.top();
  for (QLabel* label : labels) {
    const int h = heightOf(font, label);
    label->setGeometry(area.left(), y, area.width(), h);
    y += h + gapOf(font);
  }
}

}  // namespace shell
