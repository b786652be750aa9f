#include "gui/scripts/TVarsForm.h"

#include "QtText.h"
#include "ui_TVarsForm.h"

#include "core/scripts/Variables.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcut>
#include <QTextEdit>

namespace postrix::gui {
namespace {

// Types text in at the control's caret, over its selection. False when the control takes no typing: not
// an edit or a memo, or one the user cannot type into either.
bool TypeInto(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && !edit->isReadOnly()) {
        edit->insert(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control); memo && !memo->isReadOnly()) {
        memo->insertPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control); rich && !rich->isReadOnly()) {
        rich->insertPlainText(text);
    } else {
        return false;
    }
    return true;
}

} // namespace

TVarsForm::TVarsForm(QWidget* main_window)
    : QWidget(main_window, Qt::Tool | Qt::WindowStaysOnTopHint), ui_(std::make_unique<Ui::TVarsForm>()),
      main_window_(main_window) {
    ui_->setupUi(this);

    // Each item keeps the stored form of its line, "%NAME%|Description"; the columns are its two halves.
    for (VariableInfo const& variable : kVariables) {
        QString const name = QLatin1Char('%') + ToQt(variable.name) + QLatin1Char('%');
        QString const description = ToQt(variable.description);
        auto* item = new QTreeWidgetItem(ui_->VarListBox, {name, description});
        item->setData(0, Qt::UserRole, name + QLatin1Char('|') + description);
    }
    ui_->VarListBox->resizeColumnToContents(0);

    ui_->VarListBox->installEventFilter(this);
    connect(ui_->UseBtn, &QPushButton::clicked, this, &TVarsForm::UseBtnClick);
    connect(ui_->CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes it as it closes a dialog, although this window is not one.
    auto* const escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(ui_->VarListBox, &QTreeWidget::itemDoubleClicked, this, &TVarsForm::VarListBoxDblClick);
}

TVarsForm::~TVarsForm() = default;

void TVarsForm::ShowVariables() {
    if (!placed_) {
        placed_ = true;
        if (QScreen const* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

void TVarsForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ui_->VarListBox->setCurrentItem(ui_->VarListBox->topLevelItem(0));
    ui_->VarListBox->setFocus();
}

bool TVarsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->VarListBox && event->type() == QEvent::KeyPress) {
        auto const key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            UseBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TVarsForm::UseBtnClick() {
    QList<QTreeWidgetItem*> const selected = ui_->VarListBox->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    QString const name = selected.front()->data(0, Qt::UserRole).toString().section(QLatin1Char('|'), 0, 0);
    // The main window remembers the control that had the focus before this window took it.
    QWidget* control = main_window_->focusWidget();
    if (name.isEmpty() || control == nullptr || !TypeInto(control, name)) {
        return;
    }
    main_window_->activateWindow();
    control->setFocus();
}

void TVarsForm::VarListBoxDblClick() {
    UseBtnClick();
}

} // namespace postrix::gui
