#include "ui/Controls.h"

#include "settings/IntValue.h"
#include "ui/RowsModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>

void Control::setEnabled(bool enabled)
{
    if (widget_->isEnabledTo(widget_->parentWidget()) != enabled)
        widget_->setEnabled(enabled);
}
bool Control::isEnabled() const { return widget_->isEnabled(); }
void Control::setHidden(bool hidden)
{
    if (widget_->isHidden() != hidden)
        widget_->setHidden(hidden);
}
bool Control::isHidden() const { return widget_->isHidden(); }

TextField::TextField(QLineEdit *edit)
    : Control(edit), edit_(edit), editable_(!edit->isReadOnly()), bezeled_(edit->hasFrame())
{
    applyStyle();
}

QString TextField::stringValue() const { return edit_->text(); }
// Each setter leaves the widget alone when nothing changes: every read sets every field and
// style again, and an unchanged text, frame or palette set anew still relayouts and repaints.
void TextField::setStringValue(const QString &text)
{
    if (edit_->text() != text)
        edit_->setText(text);
}

int TextField::intValue() const { return leadingInt(edit_->text()); }
void TextField::setIntValue(int value) { setStringValue(QString::number(value)); }

void TextField::setEditable(bool editable)
{
    if (editable_ == editable && edit_->isReadOnly() == !editable)
        return;
    editable_ = editable;
    edit_->setReadOnly(!editable);
    applyStyle();
}

bool TextField::isEditable() const { return editable_; }

void TextField::setSelectable(bool selectable)
{
    if (!selectable)
        edit_->deselect();
    if (selectable_ == selectable)
        return;
    selectable_ = selectable;
    applyStyle();
}

void TextField::setBezeled(bool bezeled)
{
    // QLineEdit::setFrame asks for a new layout and a repaint even when the frame stays as it is.
    if (bezeled_ == bezeled && edit_->hasFrame() == bezeled)
        return;
    bezeled_ = bezeled;
    edit_->setFrame(bezeled);
    applyStyle();
}

void TextField::setTextColor(TextColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    applyStyle();
}

void TextField::becomeFirstResponder() { edit_->setFocus(Qt::OtherFocusReason); }

void TextField::applyStyle()
{
    QPalette palette = QApplication::palette(edit_);
    if (color_ == TextColor::White) {
        // Halfway between the text and the window colour: clearly "not an input", readable on any theme.
        const QColor text = palette.color(QPalette::WindowText);
        const QColor window = palette.color(QPalette::Window);
        const QColor muted = QColor::fromRgbF((text.redF() * 3 + window.redF() * 2) / 5,
                                              (text.greenF() * 3 + window.greenF() * 2) / 5,
                                              (text.blueF() * 3 + window.blueF() * 2) / 5);
        palette.setColor(QPalette::Text, muted);
    }
    if (!bezeled_)
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    // Loading the fields restyles every field on each read; an unchanged palette is left alone,
    // because setting one restyles and repaints the field (and costs more than the comparison).
    if (palette != edit_->palette())
        edit_->setPalette(palette);
    const bool takesFocus = selectable_ && (editable_ || bezeled_);
    const Qt::FocusPolicy policy = takesFocus ? Qt::StrongFocus : Qt::NoFocus;
    if (edit_->focusPolicy() != policy)
        edit_->setFocusPolicy(policy);
    if (edit_->testAttribute(Qt::WA_TransparentForMouseEvents) == selectable_)
        edit_->setAttribute(Qt::WA_TransparentForMouseEvents, !selectable_);
}

Button::Button(QAbstractButton *button) : Control(button), button_(button) {}
int Button::state() const { return button_->isChecked() ? 1 : 0; }
void Button::setState(int state) { button_->setChecked(state != 0); }

ComboBox::ComboBox(QComboBox *combo) : Control(combo), combo_(combo) {}
int ComboBox::indexOfSelectedItem() const { return combo_->currentIndex(); }
void ComboBox::selectItemAtIndex(int index)
{
    if (combo_->currentIndex() != index)
        combo_->setCurrentIndex(index);
}

TabView::TabView(QTabWidget *tabs) : Control(tabs), tabs_(tabs) {}
void TabView::selectTabViewItemAtIndex(int index)
{
    if (tabs_->currentIndex() != index)
        tabs_->setCurrentIndex(index);
}
int TabView::indexOfSelectedTabViewItem() const { return tabs_->currentIndex(); }

TableView::TableView(QListView *view, RowsModel *model)
    : Control(view), view_(view), model_(model)
{
    view_->setModel(model_);
}

int TableView::selectedRow() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TableView::selectRow(int row)
{
    view_->selectionModel()->select(model_->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void TableView::reloadData()
{
    // The model re-reads its rows from the controller; a reset drops the old selection.
    model_->reload();
}

TextView::TextView(QPlainTextEdit *edit) : Control(edit), edit_(edit) {}

void TextView::setString(const QString &text)
{
    if (text_ == text)
        return; // the view shows only what this control set or appended
    text_ = text;
    if (isHidden()) {
        viewStale_ = true;
        return;
    }
    edit_->setPlainText(text);
}

void TextView::appendString(const QString &text)
{
    text_ += text;
    if (isHidden()) {
        viewStale_ = true;
        return;
    }
    QTextCursor cursor(edit_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

void TextView::setHidden(bool hidden)
{
    Control::setHidden(hidden);
    if (!hidden && viewStale_) {
        edit_->setPlainText(text_);
        viewStale_ = false;
    }
}

void TextView::scrollToEnd()
{
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}
