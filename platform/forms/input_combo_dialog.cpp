/*
 * Builds the pick-list dialog that InputCombo runs when a person answers, and lays it out by hand.
 * All sizes are given in quarters of the average letter width and eighths of the line height,
 * measured from the dialog's font. The prompt label sits on top, the list just below it, then OK
 * and Cancel. The caller owns the dialog through the returned unique_ptr; the list pointer belongs
 * to the dialog and is valid only while it lives.
 */
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "platform/forms/dialog_layouts.h"
#include "platform/forms/qt_dialogs.h"

namespace forms {

InputComboDialog BuildInputComboDialog(const std::string& caption, const std::string& prompt,
                                       const std::vector<std::string>& items) {
    // Widgets cannot be made before a QApplication exists.
    EnsureApplication();
    InputComboDialog result;
    result.dialog = std::make_unique<QDialog>();
    QDialog& dialog = *result.dialog;
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QFontMetrics metrics(dialog.font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Integer average width of the 52 letters. For example, if they span 364 pixels, cx is 7, and
    // the label's widest width of 164 * 7 / 4 is 287 pixels.
    result.cx = metrics.horizontalAdvance(letters) / 52;
    result.cy = metrics.height();
    const int cx = result.cx, cy = result.cy;

    auto* label = new QLabel(QString::fromStdString(prompt), &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMaximumWidth(164 * cx / 4);
    label->move(8 * cx / 4, 8 * cy / 8);
    // A short prompt keeps its natural width; a longer one is capped at the widest width and
    // wraps. adjustSize then gives the label the height of the wrapped text.
    label->setFixedWidth(std::min(164 * cx / 4, label->sizeHint().width()));
    label->adjustSize();

    auto* list = new QComboBox(&dialog);
    list->setEditable(false);
    for (const std::string& item : items) list->addItem(QString::fromStdString(item));
    if (!items.empty()) list->setCurrentIndex(0);
    // The list is as wide as the label's cap and 5 pixels below the label, whatever height the
    // label took.
    list->setGeometry(label->x(), label->y() + label->height() + 5, 164 * cx / 4, list->sizeHint().height());
    result.list = list;

    const int buttonTop = list->y() + list->height() + 15;
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setGeometry(38 * cx / 4, buttonTop, 50 * cx / 4, 14 * cy / 8);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setGeometry(92 * cx / 4, buttonTop, 50 * cx / 4, 14 * cy / 8);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The height follows from the button row, so a taller prompt makes a taller dialog.
    dialog.setFixedSize(180 * cx / 4, ok->y() + ok->height() + 13);
    return result;
}

}  // namespace forms
