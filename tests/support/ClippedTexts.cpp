/*
 * Walks the widgets below a root and reports the texts that are cut off. Each visible control with
 * text is first checked against its parent's edges, and only if it stays inside is the room its
 * text needs compared with its own size. The helpers measure that need in the way its kind of
 * control draws text, and describe() turns a failed comparison into a report line. Nothing is
 * changed in the widgets, but their layout must be settled beforehand because current geometries
 * are read.
 */
#include "support/ClippedTexts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "shell/TextFit.h"

namespace rktest {

namespace {

QString describe(const QWidget* w, const QString& text, QSize has, QSize needs) {
  const QString name = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
  return QString("%1 \"%2\": %3x%4, needs %5x%6")
      .arg(name, text.left(40))
      .arg(has.width())
      .arg(has.height())
      .arg(needs.width())
      .arg(needs.height());
}

// The room a label's text needs: wrapped to its width, or on one line.
QSize labelNeeds(const QLabel* label) {
  // A wrapped label is measured at its present width, so only its height can turn out too small.
  if (label->wordWrap()) return QSize(label->width(), label->heightForWidth(label->width()));
  const QSize hint = label->sizeHint();
  // The height is one line of the font, not the hint's height, so a label squeezed to less than
  // its margins still passes while the line fits.
  return QSize(hint.width(), label->fontMetrics().height());
}

// Only the width is measured; the height of 0 is a filler that the caller replaces with the box's
// own height.
QSize titleNeeds(const QGroupBox* box) {
  return QSize(shell::TitleRect(box).left() + box->fontMetrics().horizontalAdvance(box->title()),
               0);
}

// A text control that reaches past its parent's edges is cut there. A group box may start a
// little above its parent as long as its title's capitals stay inside.
bool outsideParent(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (!parent || w->isWindow()) return false;
  QRect r = w->geometry();
  if (auto* box = qobject_cast<const QGroupBox*>(w)) {
    const QFontMetrics fm = box->fontMetrics();
    // Moves the top edge down to where capitals begin. With the box at y -3, a title top of 0,
    // ascent 12 and capital height 9, the top becomes 0 and passes; at y -4 it becomes -1 and is
    // reported.
    r.setTop(r.top() + shell::TitleRect(box).top() + fm.ascent() - fm.capHeight());
  }
  return !parent->rect().contains(r);
}

}  // namespace

QStringList ClippedTexts(QWidget* root) {
  QStringList clipped;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(root)) continue;
    const bool hasText =
        (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty()) ||
        ((qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) &&
         !static_cast<QAbstractButton*>(w)->text().isEmpty()) ||
        (qobject_cast<QGroupBox*>(w) && !static_cast<QGroupBox*>(w)->title().isEmpty());
    if (hasText && outsideParent(w)) {
      clipped << QString("%1: reaches past its parent")
                     .arg(w->objectName().isEmpty() ? w->metaObject()->className()
                                                    : w->objectName());
      // One line per control is enough, so its size is not checked as well.
      continue;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
      const QSize needs = labelNeeds(label);
      if (needs.width() > label->width() || needs.height() > label->height())
        clipped << describe(label, label->text(), label->size(), needs);
    } else if (qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w)) {
      auto* button = static_cast<QAbstractButton*>(w);
      if (button->text().isEmpty()) continue;
      const QSize needs = button->sizeHint();
      if (needs.width() > button->width())
        clipped << describe(button, button->text(), button->size(), needs);
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      if (box->title().isEmpty()) continue;
      const QSize needs = titleNeeds(box);
      if (needs.width() > box->width())
        clipped << describe(box, box->title(), box->size(), QSize(needs.width(), box->height()));
    }
  }
  return clipped;
}

}  // namespace rktest
