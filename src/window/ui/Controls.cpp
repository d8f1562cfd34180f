#include "ui/Controls.h"

#include "settings/IntValue.h"
#include "ui/FormPage.h"
#include "ui/RowsModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>

Control::Control(FormPage &page, const char *name) : page_(&page), name_(name)
{
    page.addOutlet(this);
}

Control::~Control()
{
    if (page_)
        page_->removeOutlet(this);
}

QWidget *Control::widget() const
{
    if (!widget_ && page_)
        page_->build();
    Q_ASSERT_X(widget_, "Control::widget", "a control without its widget");
    return widget_;
}

void Control::setEnabled(bool enabled)
{
    QWidget *w = widget();
    if (w->isEnabledTo(w->parentWidget()) != enabled)
        w->setEnabled(enabled);
}
bool Control::isEnabled() const { return widget()->isEnabled(); }
void Control::setHidden(bool hidden)
{
    if (widget()->isHidden() != hidden)
        widget()->setHidden(hidden);
}
bool Control::isHidden() const { return widget()->isHidden(); }

TextField::TextField(QLineEdit *edit) : Control(edit)
{
    attach(edit);
}

void TextField::attach(QWidget *widget)
{
    Control::attach(widget);
    edit_ = qobject_cast<QLineEdit *>(widget);
    Q_ASSERT_X(edit_, "TextField::attach", "a text field's outlet that is no line edit");
    editable_ = !edit_->isReadOnly();
    bezeled_ = edit_->hasFrame();
    applyStyle();
}

QLineEdit *TextField::lineEdit() const
{
    widget();
    return edit_;
}

QString TextField::stringValue() const { return lineEdit()->text(); }
// Each setter leaves the widget alone when nothing changes: every read sets every field and
// style again, and an unchanged text, frame or palette set anew still relayouts and repaints.
void TextField::setStringValue(const QString &text)
{
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
}

int TextField::intValue() const { return leadingInt(lineEdit()->text()); }
void TextField::setIntValue(int value) { setStringValue(QString::number(value)); }

void TextField::setEditable(bool editable)
{
    if (editable_ == editable && lineEdit()->isReadOnly() == !editable)
        return;
    editable_ = editable;
    lineEdit()->setReadOnly(!editable);
    applyStyle();
}

// The look's state is read once the page is built, as the setters build it first.
bool TextField::isEditable() const { return lineEdit() && editable_; }
bool TextField::isSelectable() const { return lineEdit() && selectable_; }
bool TextField::isBezeled() const { return lineEdit() && bezeled_; }
TextColor TextField::textColor() const
{
    lineEdit();
    return color_;
}

void TextField::setSelectable(bool selectable)
{
    if (!selectable)
        lineEdit()->deselect();
    if (selectable_ == selectable)
        return;
    selectable_ = selectable;
    applyStyle();
}

void TextField::setBezeled(bool bezeled)
{
    // QLineEdit::setFrame asks for a new layout and a repaint even when the frame stays as it is.
    if (bezeled_ == bezeled && lineEdit()->hasFrame() == bezeled)
        return;
    bezeled_ = bezeled;
    lineEdit()->setFrame(bezeled);
    applyStyle();
}

void TextField::setTextColor(TextColor color)
{
    if (color_ == color)
        return;
    color_ = color;
    applyStyle();
}

void TextField::becomeFirstResponder() { lineEdit()->setFocus(Qt::OtherFocusReason); }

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

Button::Button(QAbstractButton *button) : Control(button) {}
QAbstractButton *Button::button() const { return static_cast<QAbstractButton *>(widget()); }
int Button::state() const { return button()->isChecked() ? 1 : 0; }
void Button::setState(int state) { button()->setChecked(state != 0); }

ComboBox::ComboBox(QComboBox *combo) : Control(combo) {}
QComboBox *ComboBox::comboBox() const { return static_cast<QComboBox *>(widget()); }
int ComboBox::indexOfSelectedItem() const { return comboBox()->currentIndex(); }
void ComboBox::selectItemAtIndex(int index)
{
    if (comboBox()->currentIndex() != index)
        comboBox()->setCurrentIndex(index);
}

TabView::TabView(QStackedWidget *pages) : Control(pages), pages_(pages) {}
void TabView::selectTabViewItemAtIndex(int index)
{
    if (pages_->currentIndex() != index)
        pages_->setCurrentIndex(index);
}
int TabView::indexOfSelectedTabViewItem() const { return pages_->currentIndex(); }

void TableView::attach(QWidget *widget)
{
    Control::attach(widget);
    model_ = new RowsModel(rowCount_, rowText_, widget);
    listView()->setModel(model_);
}

QListView *TableView::listView() const { return static_cast<QListView *>(widget()); }

int TableView::selectedRow() const
{
    if (!isBuilt())
        return -1; // a list not built yet has nothing selected
    const QModelIndexList rows = listView()->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TableView::selectRow(int row)
{
    listView()->selectionModel()->select(model_->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void TableView::reloadData()
{
    // The model re-reads its rows from the controller; a reset drops the old selection.
    if (model_)
        model_->reload();
}

TextView::TextView(QPlainTextEdit *edit) : Control(edit), edit_(edit) {}

void TextView::attach(QWidget *widget)
{
    Control::attach(widget);
    edit_ = static_cast<QPlainTextEdit *>(widget);
    viewStale_ = viewStale_ || !text_.isEmpty();
}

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
    if (hidden && !isBuilt())
        return;
    Control::setHidden(hidden);
    if (!hidden && viewStale_) {
        edit_->setPlainText(text_);
        viewStale_ = false;
    }
}

void TextView::scrollToEnd()
{
    if (isHidden())
        return;
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}
